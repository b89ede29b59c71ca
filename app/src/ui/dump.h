// The device information window: a text report on every attached device
// that the operator can save as a text file. Closing it only hides it.
#pragma once

#include <QWidget>

class QTextEdit;
class QUiHelper;

class dump : public QWidget {
  Q_OBJECT
 public:
  explicit dump(const QUiHelper* helper = nullptr);

  void setReport(const QString& text);
  QString report() const;
  // Writes the report to `fileName`; false (and the failure box) when the
  // file cannot be written.
  bool saveTo(const QString& fileName);

 public slots:
  void closeEvent(QCloseEvent* event) override;
  void on_SaveDump_toolButton_clicked();

 private:
  void buildForm();
  const QUiHelper* helper_;
  QTextEdit* Dump_textEdit = nullptr;
};
