/*
 * Shows a device report in a text editor window and saves what the editor holds to a text file.
 * The save button leads through a file dialog to saveTo, which can also be called directly with a
 * path. The report is kept only in the editor, so a save includes edits made there.
 */
#include "dump.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QSaveFile>
#include <QSpacerItem>
#include <QTextEdit>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

#include "bridge/log.h"
#include "quihelper.h"

dump::dump(const QUiHelper* helper) : QWidget(nullptr), helper_(helper) { buildForm(); }

void dump::buildForm() {
  setObjectName("dump");
  setWindowTitle("Dump Device Information");
  setWindowIcon(QIcon(":/icon/icon_src/flash-drive.png"));
  resize(682, 649);
  setStyleSheet(
      "QTextEdit\n{\nbackground-color: rgb(255, 255, 255); /*must needed*/\n}\n\n#dump\n{\n"
      "background-color: rgb(248, 248, 248);\n}");
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName("verticalLayout");
  auto* row = new QHBoxLayout;
  row->setObjectName("horizontalLayout");
  auto* save = new QToolButton(this);
  save->setObjectName("SaveDump_toolButton");
  save->setText("...");
  save->setIcon(QIcon(":/icon/icon_src/save32.png"));
  save->setIconSize(QSize(24, 24));
  save->setAutoRaise(true);
  row->addWidget(save);
  row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  layout->addLayout(row);
  Dump_textEdit = new QTextEdit(this);
  Dump_textEdit->setObjectName("Dump_textEdit");
  Dump_textEdit->setFont(QFont("Consolas"));
  layout->addWidget(Dump_textEdit);
  // Connects the button to on_SaveDump_toolButton_clicked through its object name, so it has to
  // follow the button's creation; renaming either one alone breaks the link.
  QMetaObject::connectSlotsByName(this);
}

void dump::setReport(const QString& text) { Dump_textEdit->setPlainText(text); }
QString dump::report() const { return Dump_textEdit->toPlainText(); }

void dump::closeEvent(QCloseEvent* event) { QWidget::closeEvent(event); }

bool dump::saveTo(const QString& fileName) {
  // QSaveFile writes to a temporary file and replaces the target in commit, so a failed save
  // leaves an earlier file as it was.
  QSaveFile file(fileName);
  bool ok = file.open(QIODevice::WriteOnly | QIODevice::Text);
  if (ok) {
    file.write(report().toUtf8());
    // commit also returns false when the write above failed, which is why the write's own result
    // is not tested.
    ok = file.commit();
  }
  if (!ok) {
    BL_WLOG(LOG_CRITICAL, L"Save %ls failed: %ls", fileName.toStdWString().c_str(),
            file.errorString().toStdWString().c_str());
    if (helper_) helper_->failureBox(QString("Save %1 failed!").arg(fileName));
  }
  return ok;
}

void dump::on_SaveDump_toolButton_clicked() {
  const QString fileName =
      QFileDialog::getSaveFileName(this, "Save Dump Device Information to ...", "//", "TEXT files(*.txt)");
  if (fileName.isEmpty()) return;
  saveTo(fileName);
}
