#include "ui_fixture.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <climits>

void WorkingFolder::SetUp() {
  char cwd[PATH_MAX];
  oldFolder_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
  ASSERT_EQ(chdir(folder_.path().c_str()), 0);
}

void WorkingFolder::TearDown() { (void)chdir(oldFolder_.c_str()); }

QString WorkingFolder::path(const QString& name) const {
  return QString::fromStdString(folder_.path()) + "/" + name;
}

BoxCatcher::BoxCatcher() {
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    texts << box->text().mid(box->text().startsWith('\n') ? 1 : 0);
    box->button(QMessageBox::Ok)->click();
  });
  timer_.start(5);
}

BoxCatcher::~BoxCatcher() { timer_.stop(); }
