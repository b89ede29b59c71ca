// The window's panels and lists: folder buttons, statistics, device
// information, and the UI lock.
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>

#include "qtbridge/socket_names.h"
#include "dump_report.h"
#include "lock_apply.h"
#include "lock_indicator.h"
#include "mainwindow.h"
#include "records/run_recorder.h"
#include "yield_chart.h"
#include "qtbridge/qquiry_device.h"
#include "qtbridge/socket_names.h"
#include "qdirfilter.h"
#include "quilock.h"
#include "ui_mainwindow.h"

void MainWindow::receive_files_for_QComboBox(QComboBox* cbox, int selIdx) {
  QCoreApplication::removePostedEvents(dirFilter);  // notices caused by the refresh itself
  if (cbox) cbox->setCurrentIndex(selIdx);
}

void MainWindow::searchFiles(FileType kind) {
  dirFilter->openFolderDialog(kind);
  emit search_QDir_files(selectedDevices, {kind});
}

void MainWindow::on_cfg_folder_toolButton_clicked() { searchFiles(FT_CFG); }
void MainWindow::on_binNM_folder_toolButton_clicked() { searchFiles(FT_BIN_NORMAL); }
void MainWindow::on_binGD_folder_toolButton_clicked() { searchFiles(FT_BIN_GOLDEN); }
void MainWindow::on_iso_folder_toolButton_clicked() { searchFiles(FT_ISO); }
void MainWindow::on_img_folder_toolButton_clicked() { searchFiles(FT_IMG); }
void MainWindow::on_preload_file_toolButton_clicked() { searchFiles(FT_PRELOAD); }

void MainWindow::Update_FW_status_for_statistic(bool pass) {
  if (ui->actionMP_Analyse->isChecked()) statisticsPanel.update_MPtable_result(pass);
}

void MainWindow::showYieldChart() {
  if (!yieldChart_) yieldChart_ = new YieldChart(this);
  yieldChart_->load(records::recordsTarget({}, station_.recordsDatabase).url);
  yieldChart_->show();
  yieldChart_->raise();
}

void MainWindow::on_actionMP_Analyse_triggered() {
  if (ui->actionMP_Analyse->isChecked()) {
    ui->actionMP_Analyse->setText("Stop MP Statistic");
    statisticsPanel.setFixedHeight(53);
    ui->gridLayout->addWidget(&statisticsPanel, 1, 0);
    statisticsPanel.show();
    if (!statisticsPanel.statisticsOn()) statisticsPanel.on_statistic_reset_pushButton_clicked();
  } else {
    ui->actionMP_Analyse->setText("Start MP Statistic");
    ui->gridLayout->removeWidget(&statisticsPanel);
    statisticsPanel.hide();
    statisticsPanel.switchOff();
  }
}

void MainWindow::on_actionDevice_Inf_triggered() {
  if (dumpWindow.isVisible()) return;
  QString report;
  if (diskList) {
    qQuiry_device query;  // used synchronously, never started as a thread
    for (Dlist::DEVICE_INF& device : *diskList) {
      FLASH_INF info;
      query.query_device(&device, info);
      report += deviceReportBlock(Dlist::withSocket(device, device.userDataString(Dlist::KEY_DEVICE_NAME)),
                                  Dlist::linuxNamesOf(device, true), info);
    }
  }
  dumpWindow.setReport(report);
  dumpWindow.show();
}

// The lock leaves the search button usable, but never while a search or a
// run holds the run controls: those are switched together.
void MainWindow::UI_lock(bool lock) {
  if (lock) setSupervisorMode(false);  // locking ends supervisor mode
  applyUiLock(ui->main1Widget, ui->menuBar, ui->actionUI_Lock, lock, uiLock->serialOption());
  ui->device_search_toolButton->setEnabled(ui->actionUpdate->isEnabled());
  showLockState(lock);
}

// Otherwise nothing in the window says it is locked (the lock's menu is
// hidden), and the statistics could be reset.
void MainWindow::showLockState(bool lock) {
  setWindowTitle(titleWithLockMarker(windowTitle(), lock));
  if (!lockLabel) lockLabel = makeLockIndicator(statusBar());
  lockLabel->setVisible(lock);
  statisticsPanel.setResetLocked(lock);
}

void MainWindow::on_actionUI_Lock_triggered(bool locked) {
  if (locked)
    UI_lock(true);
  else
    uiLock->showUnlockPage();
}

void MainWindow::on_actionEdit_UILock_Password_triggered() { uiLock->showSetPage(); }
