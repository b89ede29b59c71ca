// What a device table row keeps of the last run that included it: the
// outcome and, for a FAIL, the step, the reason and the file, with the
// time. The row shows it as its tool tip and in its details dialog; a row
// that a run left out is dimmed, so an old result is not read as current.
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include "device_run_result.h"

class QModelIndex;
class QStandardItem;

struct RowResult {
  QString device;      // the row's name
  QString devicePath;  // the disk it was at when it finished
  bool pass = false;
  QString step;
  QString reason;  // without the device path the row already names
  QString file;
  QDateTime time;
  QString socket;      // "3 (USB port 1-3.2)"; empty when not known
  QString linuxNames;  // "/dev/sg2 /dev/sdc ..."; empty when not known
};
Q_DECLARE_METATYPE(RowResult)

// Item data roles of the four items of a row (beside the progress roles).
constexpr int kRowResultRole = Qt::UserRole + 200;
constexpr int kRowDimmedRole = Qt::UserRole + 201;

// The failure text without a leading "<device path>: ".
QString reasonWithoutPath(const DeviceRunResult& result);

RowResult rowResultOf(const DeviceRunResult& result, const QString& device, const QDateTime& time);

// "FAIL at <step>: <reason>", the file and the time, one per line.
QString rowToolTip(const RowResult& result);

// `first` is the row's item of column 0.
void setRowResult(QStandardItem* first, const RowResult& result);
// A run includes the row: its status, progress, result and dimming go.
void clearRowForRun(QStandardItem* first);
// A run leaves the row out: it keeps its old result, dimmed.
void dimRow(QStandardItem* first);

// The result kept by the row of `index` (any column); false when none.
bool rowResultAt(const QModelIndex& index, RowResult* result);
