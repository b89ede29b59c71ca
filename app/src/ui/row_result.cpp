/*
 * Turns a device's run result into the data a table row keeps, and reads it back for any column.
 * The result itself is stored only on the item of column 0, while tool tip and dimming go to every
 * cell. A run either clears a row with clearRowForRun() and later sets its result, or dims it.
 */
#include "row_result.h"

#include <QStandardItem>
#include <QStandardItemModel>

#include "row_names.h"

namespace {

constexpr int kColumns = 4;
constexpr int kProgressColumn = 1;
constexpr int kStatusColumn = 2;

QStandardItem* cell(QStandardItem* first, int column) {
  if (column == 0) return first;
  QStandardItemModel* model = first->model();
  // An item that is not in a model has no siblings, so the callers must expect null. Column 0
  // works even then.
  return model ? model->itemFromIndex(first->index().sibling(first->row(), column)) : nullptr;
}

void setOnRow(QStandardItem* first, int role, const QVariant& value) {
  for (int column = 0; column < kColumns; ++column)
    if (QStandardItem* item = cell(first, column)) item->setData(value, role);
}

}  // namespace

QString reasonWithoutPath(const DeviceRunResult& result) {
  QString reason = result.reason;
  // With path "/dev/sdc", the reason "/dev/sdc: no answer" loses 8 + 2 characters and becomes "no
  // answer". A reason that starts differently is kept whole.
  if (reason.startsWith(result.devicePath + ": ")) reason.remove(0, result.devicePath.size() + 2);
  return reason;
}

RowResult rowResultOf(const DeviceRunResult& result, const QString& device, const QDateTime& time) {
  RowResult row;
  row.device = device;
  row.devicePath = result.devicePath;
  row.pass = result.pass;
  row.step = result.step;
  row.reason = reasonWithoutPath(result);
  row.file = result.file;
  row.time = time;
  return row;
}

QString rowToolTip(const RowResult& result) {
  const QString time = result.time.toString("yyyy-MM-dd HH:mm:ss");
  if (result.pass) return QString("PASS\n%1").arg(time);
  QStringList lines{QString("FAIL at %1: %2").arg(result.step, result.reason)};
  if (!result.file.isEmpty()) lines << "File: " + result.file;
  lines << time;
  return lines.join('\n');
}

// The result first, then which bridge the row is.
QString toolTipWith(const QStandardItem* first, const QString& result) {
  const QString names = rowNamesToolTip(first);
  // The blank line between the two parts appears only when both have text.
  if (names.isEmpty() || result.isEmpty()) return result + names;
  return result + "\n\n" + names;
}

void setRowResult(QStandardItem* first, const RowResult& result) {
  RowResult kept = result;
  // rowResultOf() leaves the socket and Linux names empty; they come from the row, so
  // showRowNames() has to run before this.
  kept.socket = first->data(kRowSocketRole).toString();
  kept.linuxNames = first->data(kRowLinuxNamesRole).toString();
  first->setData(QVariant::fromValue(kept), kRowResultRole);
  setOnRow(first, Qt::ToolTipRole, toolTipWith(first, rowToolTip(result)));
}

void clearRowForRun(QStandardItem* first) {
  first->setData(QVariant(), kRowResultRole);
  // The bridge names survive the clearing, as their roles are not touched.
  setOnRow(first, Qt::ToolTipRole, toolTipWith(first, QString()));
  setOnRow(first, kRowDimmedRole, QVariant());
  if (QStandardItem* status = cell(first, kStatusColumn)) status->setText(QString());
  if (QStandardItem* progress = cell(first, kProgressColumn)) {
    progress->setData(0, Qt::UserRole);
    progress->setData(QVariant(), Qt::UserRole + 1);
  }
}

void dimRow(QStandardItem* first) { setOnRow(first, kRowDimmedRole, true); }

bool rowResultAt(const QModelIndex& index, RowResult* result) {
  // Any column will do as input, because the lookup always moves to column 0.
  const QVariant data = index.sibling(index.row(), 0).data(kRowResultRole);
  // A row without a result holds an invalid variant, which does not convert; *result is then left
  // unchanged.
  if (!data.canConvert<RowResult>()) return false;
  *result = data.value<RowResult>();
  return true;
}
