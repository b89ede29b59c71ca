// The production statistics panel: counts finished devices, passes and
// failures and shows the pass rate. The counts live in their own INI file
// while statistics are on and are deleted when they are switched off.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

class QTableWidget;
class QTableWidgetItem;

class analyse : public QWidget {
  Q_OBJECT
 public:
  explicit analyse(QWidget* parent = nullptr, const QString& fileName = QStringLiteral("APP_NAME.ini"));

  bool statisticsOn() const;
  void switchOff();
  // While the window is locked the Reset button cannot be used.
  void setResetLocked(bool locked);

  uint32_t Total = 0;
  uint32_t Pass = 0;
  uint32_t Fail = 0;
  float PassRate = 0;

 public slots:
  void update_MPtable_result(bool bPass);
  // Resets without asking (switching statistics on, the window's own use).
  void on_statistic_reset_pushButton_clicked();
  // What the Reset button does: asks the operator first.
  void askReset();

 signals:
  // The operator asked for the yield-per-hour chart of the run records.
  void chartRequested();

 private:
  void buildForm();
  void load();
  void display(bool reset);
  uint32_t readCount(class QIni& ini, const char* key, QStringList& unreadable) const;

  QString fileName_;
  QTableWidget* table_ = nullptr;
  class QPushButton* reset_ = nullptr;
  QTableWidgetItem* cells_[4] = {};
};
