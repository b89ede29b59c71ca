// The device table and the device selector: filled when a search ends,
// updated when a device's flash information arrives or a worker reports.
#include <QTimer>
#include <QHeaderView>
#include <QStatusBar>

#include "mainwindow.h"
#include "qfwupdate.h"
#include "row_names.h"
#include "treestyledelegate.h"
#include "ui_mainwindow.h"

namespace {

const char* const kColumns[] = {"Device Name", "Update Progress", "Update Status", "fwver"};

bool sameIndex(const QModelIndex& a, const QModelIndex& b) {
  return a.row() == b.row() && a.column() == b.column() && a.internalPointer() == b.internalPointer() &&
         a.model() == b.model();
}

uint16_t modelIdOf(const Dlist::DEVICE_INF& device) {
  ICSeries series;
  device.userData(Dlist::KEY_IC_SERIES, series);
  return series.model_id();
}

}  // namespace

void MainWindow::setupDeviceTable() {
  deviceModel = new QStandardItemModel(ui->treeView);
  deviceModel->setColumnCount(4);
  treeDelegate = new TreeStyleDelegate(ui->treeView);
  ui->treeView->setModel(deviceModel);  // the header's sections come with the model
  QHeaderView* header = ui->treeView->header();
  // Fitted by fitTable, not on every change: a header that measures every
  // row on each change of a cell stalls the window when 32 rows report
  // their progress at once.
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(1, QHeaderView::Stretch);
  ui->treeView->setItemDelegate(treeDelegate);
  ui->treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int column = 0; column < 4; ++column) deviceModel->setHeaderData(column, Qt::Horizontal, kColumns[column]);
  ui->treeView->setHeaderHidden(true);
  deviceModel->setColumnCount(4);
}

void MainWindow::search_device_prepare() {
  Button_setLock(true);
  ui->device_select_comboBox->clear();
  if (deviceModel->rowCount() > 0) deviceModel->removeRows(0, deviceModel->rowCount());
  diskList = nullptr;
}

void MainWindow::search_device_finished(Dlist::list* _pDiskList) {
  diskList = _pDiskList;
  Dlist::DLIST_SEL all;
  for (Dlist::DEVICE_INF& device : *diskList) {
    all.push_back(&device);
    QModelIndex index;
    if (!device.userData(Dlist::KEY_TREE_INDEX, index) || index.row() < 0 || index.column() < 0 || !index.model())
      continue;
    QStandardItem* item = deviceModel->itemFromIndex(index);
    if (!item) continue;
    QStandardItem* parent = item->parent() ? item->parent() : deviceModel->invisibleRootItem();
    device.setUserData(Dlist::KEY_TABLE_ITEM + 0, item);
    for (int column = 1; column <= 3; ++column) {
      auto* cell = new QStandardItem;
      cell->setTextAlignment(Qt::AlignCenter);
      if (column == 1) cell->setData(0, Qt::UserRole);
      parent->setChild(item->row(), column, cell);
      device.setUserData(Dlist::KEY_TABLE_ITEM + column, cell);
    }
    showRowNames(item, device);
  }
  fwUpdate->Start_QuiryDVInf_Thread(all);
  show_device_combo();
  emit clear_serialNum(ui->actionSerial_barcode->isChecked());
}

void MainWindow::show_device_combo() {
  statusBar()->clearMessage();
  if (!diskList || diskList->empty()) {
    statusBar()->setStyleSheet("color: red");
    statusBar()->showMessage("Device not found.");
    on_device_select_comboBox_currentIndexChanged(-1);
    return;
  }
  const uint16_t firstModel = modelIdOf(diskList->front());
  Dlist::DLIST_SEL sameModel;
  const QSignalBlocker quiet(ui->device_select_comboBox);
  for (Dlist::DEVICE_INF& device : *diskList) {
    Dlist::DLIST_SEL one{&device};
    ui->device_select_comboBox->addItem(QIcon(":/icon/icon_src/flash-drive.png"),
                                        QString::fromStdString(device.userDataString(Dlist::KEY_DEVICE_NAME)),
                                        QVariant::fromValue(one));
    const int entry = ui->device_select_comboBox->count() - 1;
    QModelIndex index;
    if (device.userData(Dlist::KEY_TREE_INDEX, index))
      ui->device_select_comboBox->setItemData(entry, QVariant::fromValue(QPersistentModelIndex(index)), Qt::UserRole + 1);
    if (modelIdOf(device) == firstModel) sameModel.push_back(&device);
  }
  if (sameModel.size() >= 2) {
    ui->device_select_comboBox->insertItem(0, QIcon(":/icon/icon_src/flash-drive.png"), "All Devices",
                                           QVariant::fromValue(sameModel));
  }
  ui->device_select_comboBox->setCurrentIndex(0);
  on_device_select_comboBox_currentIndexChanged(0);
}

void MainWindow::on_device_select_comboBox_currentIndexChanged(int) {
  selectedDevices.clear();
  const QVariant data = ui->device_select_comboBox->currentData(Qt::UserRole);
  if (data.canConvert<Dlist::DLIST_SEL>()) selectedDevices = data.value<Dlist::DLIST_SEL>();
  // The configuration list follows the device too while its row is shown:
  // otherwise a stored choice would stay unlisted and be lost at the next
  // save, and a run with "PG" would start without a file.
  QVector<FileType> types{FT_BIN_NORMAL, FT_BIN_GOLDEN};
  if (ui->actionView_cfg->isChecked()) types.prepend(FT_CFG);
  if (ui->actionView_img->isChecked()) types << FT_IMG;
  if (ui->actionView_iso->isChecked()) types << FT_ISO;
  if (ui->actionView_preload->isChecked()) types << FT_PRELOAD;
  emit search_QDir_files(selectedDevices, types);
}

void MainWindow::treeView_update_FlashInfo(QModelIndex CurIdx, FLASH_INF FlashInf) {
  if (!diskList) return;
  for (Dlist::DEVICE_INF& device : *diskList) {
    QModelIndex index;
    if (!device.userData(Dlist::KEY_TREE_INDEX, index) || !sameIndex(index, CurIdx)) continue;
    QStandardItem* nameItem = nullptr;
    if (!device.userData(Dlist::KEY_TABLE_ITEM + 0, nameItem) || !nameItem) return;
    const QString old = nameItem->text();
    const QString number = old.section('#', 1, 1);
    const QString name =
        QString("%1%2 #%3").arg(rowSocketPrefix(device), QString::fromStdString(FlashInf.device_name), number);
    if (!FlashInf.device_name.empty() && name != old) {  // a failed query leaves the search's name
      nameItem->setText(name);
      for (int entry = 0; entry < ui->device_select_comboBox->count(); ++entry) {
        const QVariant tree = ui->device_select_comboBox->itemData(entry, Qt::UserRole + 1);
        if (tree.isValid() && sameIndex(tree.value<QPersistentModelIndex>(), index))
          ui->device_select_comboBox->setItemText(entry, name);
      }
    }
    QStandardItem* fwItem = nullptr;
    if (device.userData(Dlist::KEY_TABLE_ITEM + 3, fwItem) && fwItem)
      fwItem->setText(QString::fromStdString(FlashInf.fw_version));
    fitTable();
    return;
  }
}

void MainWindow::apply_table_item(QStandardItem* item, int role, QVariant value) {
  if (!diskList || !item) return;  // the table was rebuilt since the change was made
  item->setData(value, role);
  // A new status text may be wider: the columns are fitted once for all
  // the changes of the next moment.
  if (role == Qt::DisplayRole && !fitPending_) {
    fitPending_ = true;
    QTimer::singleShot(200, this, [this] {
      fitPending_ = false;
      fitTable();
    });
  }
}

void MainWindow::fitTable() {
  ui->treeView->expandAll();
  for (int column = 0; column < 3; ++column) ui->treeView->resizeColumnToContents(column);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  fitTable();
}

void MainWindow::on_device_search_toolButton_clicked() {
  search_device_prepare();
  emit searchDevice_triggered();
}
