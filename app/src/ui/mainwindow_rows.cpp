// What each device table row keeps of the runs: its last result and why
// it failed (tool tip, details dialog), cleared when a run includes the row
// and dimmed when a run leaves it out.
#include <QDateTime>
#include <QStatusBar>
#include <algorithm>

#include "mainwindow.h"
#include "row_details.h"
#include "row_result.h"
#include "ui_mainwindow.h"

QStandardItem* MainWindow::rowOf(const void* record) const {
  if (!diskList || !record) return nullptr;  // the table was rebuilt since
  for (Dlist::DEVICE_INF& device : *diskList) {
    if (&device != record) continue;
    QStandardItem* first = nullptr;
    return device.userData(Dlist::KEY_TABLE_ITEM + 0, first) ? first : nullptr;
  }
  return nullptr;
}

void MainWindow::show_device_result(DeviceRunResult result) {
  if (QStandardItem* first = rowOf(result.record))
    setRowResult(first, rowResultOf(result, first->text(), QDateTime::currentDateTime()));
  if (result.pass) return;
  statusBar()->setStyleSheet("color: red");
  statusBar()->showMessage(QString("%1: FAIL at %2: %3").arg(result.devicePath, result.step, reasonWithoutPath(result)));
}

void MainWindow::markRowsForRun(const Dlist::DLIST_SEL& devices) {
  statusBar()->clearMessage();  // the last run's failure
  if (!diskList) return;
  for (Dlist::DEVICE_INF& device : *diskList) {
    QStandardItem* first = nullptr;
    if (!device.userData(Dlist::KEY_TABLE_ITEM + 0, first) || !first) continue;
    if (std::find(devices.begin(), devices.end(), &device) != devices.end())
      clearRowForRun(first);
    else
      dimRow(first);
  }
}

void MainWindow::on_treeView_doubleClicked(const QModelIndex& index) {
  RowResult result;
  if (!rowResultAt(index, &result)) return;
  if (!rowDetails) rowDetails = new RowDetails(this);
  rowDetails->showResult(result);
}
