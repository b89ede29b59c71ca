/*
 * Gives each window test a current folder of its own and a simulated host, and answers the message
 * boxes that would otherwise block it. SetUp enters the folder before installing the host, start()
 * builds the window on both, and TearDown undoes this in reverse order. A changed bench must be
 * installed before start().
 */
#include "ui_fixture.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMenuBar>
#include <QTest>
#include <climits>

#include "mainwindow.h"
#include "platform/host.h"
#include "platform/sim_host.h"
#include "ui_mainwindow.h"

void WorkingFolder::SetUp() {
  char cwd[PATH_MAX];
  oldFolder_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
  ASSERT_EQ(chdir(folder_.path().c_str()), 0);
}

void WorkingFolder::TearDown() { (void)chdir(oldFolder_.c_str()); }

QString WorkingFolder::path(const QString& name) const {
  return QString::fromStdString(folder_.path()) + "/" + name;
}

const LockPhrases WindowTest::kPhrases{"KeyPhraseOfTwentyFiveChrs", "VectorPhraseOfTwentySevenCh"};

void WindowTest::SetUp() {
  WorkingFolder::SetUp();
  useBridges({});
}

void WindowTest::useBridges(const std::vector<sim::BridgeConfig>& bridges) {
  platform::uninstallHost();
  platform::SimHostOptions options;
  options.bridges = bridges;
  std::string error;
  auto host = platform::createSimHost(options, &error);
  ASSERT_TRUE(host) << error;
  platform::installHost(std::move(host));
}

void WindowTest::TearDown() {
  window_.reset();
  platform::uninstallHost();
  WorkingFolder::TearDown();
}

MainWindow& WindowTest::start() {
  // Frees the old window before the new one is constructed, so a second start finds the files as
  // the first left them and the two never overlap.
  window_.reset();
  window_.reset(new MainWindow(0, nullptr, nullptr, kPhrases));
  window_->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_->form()->actionUpdate->isEnabled(); }, 10000));
  return *window_;
}

Ui::MainWindow& WindowTest::ui() { return *window_->form(); }

QStringList WindowTest::visibleMenus() {
  QStringList out;
  for (QAction* a : ui().menuBar->actions())
    if (a->isVisible()) out << a->text();
  return out;
}

sim::BridgeConfig kx5530b(const std::string& name, uint32_t track) {
  sim::BridgeConfig c;
  c.name = name;
  c.modelId = 7;
  c.trackId = track;
  c.bootMode = "flash";
  return c;
}

BoxCatcher::BoxCatcher(QMessageBox::StandardButton answer) {
  // A modal box runs its own event loop while its caller waits, so this timer still fires and can
  // click the button.
  QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    // Drops one leading line break: "\nPassword set." is recorded as "Password set."
    texts << box->text().mid(box->text().startsWith('\n') ? 1 : 0);
    box->button(answer)->click();
  });
  timer_.start(5);
}

BoxCatcher::~BoxCatcher() { timer_.stop(); }
