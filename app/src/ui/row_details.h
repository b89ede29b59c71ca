// The details of one device table row's last result, opened from the row
// (double-click): the device, the outcome, the step, the reason, the file
// and the time, in full and selectable, so nothing is cut off.
#pragma once

#include <QDialog>

#include "row_result.h"

class QLabel;

class RowDetails : public QDialog {
  Q_OBJECT
 public:
  explicit RowDetails(QWidget* parent = nullptr);
  void showResult(const RowResult& result);

 private:
  QLabel* addLine(const QString& caption, const char* name);

  QLabel* device_ = nullptr;
  QLabel* result_ = nullptr;
  QLabel* step_ = nullptr;
  QLabel* reason_ = nullptr;
  QLabel* file_ = nullptr;
  QLabel* time_ = nullptr;
  QLabel* socket_ = nullptr;
  QLabel* linuxNames_ = nullptr;
};
