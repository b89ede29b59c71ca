// Start-up and shut-down of the window, and the wiring between the window,
// the file lists, the device search and the update controller.
#include "mainwindow.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QStatusBar>

#include "qconfsettings.h"
#include "qdirfilter.h"
#include "qfwupdate.h"
#include "qtbridge/enum_device.h"
#include "quilock.h"
#include "ui_mainwindow.h"

namespace {
const char* const kLockFile = "Kavora_Batchline_Vivi.ini";
}

// Order matters here. setupUi creates the widgets that the later steps use, and setupDeviceSide
// makes the connections that the search signals emitted further down depend on; emitted earlier,
// they would not reach enumDevice and the first search would not start.
MainWindow::MainWindow(int, char**, QWidget* parent, const LockPhrases& phrases, const StationStart& station)
    : QMainWindow(parent), ui(new Ui::MainWindow), dumpWindow(&uiHelper), station_(station) {
  ui->setupUi(this);
  applyStationStart(this, station);
  uiHelper.loadStyleSheet(this, {{0, ":/stylesheet/qss/stylesheet_win.qss"}, {1, ":/stylesheet/qss/stylesheet_mac.qss"}});

  confSettings = new QConfSettings(this);
  confSettings->hide();
  setupActions();
  setupToolBar();
  resize(470, 290);
  restoreWindowPlace();
  ui->actionView_fwgolden->setChecked(false);
  uiLock = new QUilock(ui->actionUI_Lock, ui->actionEdit_UILock_Password, kLockFile, phrases, &uiHelper);
  connect(uiLock, &QUilock::send_UI_lock, this, &MainWindow::UI_lock);
  connect(uiLock, &QUilock::send_supervisor_granted, this, [this] { setSupervisorMode(true); });
  setupDeviceTable();
  setupFileLists();
  setupDeviceSide();
  applyToolSettings();

  emit autoSearch_setEnabled(true);
  search_device_prepare();
  emit searchDevice_triggered();

  if (statisticsPanel.statisticsOn()) ui->actionMP_Analyse->setChecked(true);
  // setChecked does not emit triggered, so it is emitted by hand, whether statistics are on or
  // off. The argument is false in both cases, so a handler has to ask the action itself for its
  // state.
  emit ui->actionMP_Analyse->triggered(false);
  uiLock->start();
}

void MainWindow::setupFileLists() {
  dirFilter = new QDirFilter;
  QComboBox* boxes[] = {ui->cfg_comboBox,     ui->bin_normal_comboBox, ui->bin_golden_comboBox,
                        ui->iso_sel_comboBox, ui->img_sel_comboBox,    ui->preload_file_comboBox};
  // The array follows the numbering of FileType, since the index is cast to it: boxes[3] is the
  // ISO box and FT_ISO is 3. A new kind needs a new value there, a box at the same place and a
  // higher limit here.
  for (int kind = 0; kind < 6; ++kind) dirFilter->registerCombo(FileType(kind), boxes[kind]);
  registerFileTypeMetaTypes();
  connect(this, &MainWindow::search_QDir_files, dirFilter, &QDirFilter::search_files);
  connect(dirFilter, &QDirFilter::filelist_ready, this, &MainWindow::receive_files_for_QComboBox);
  connect(this, &MainWindow::enable_qdirfilter_fileWatcher, dirFilter, &QDirFilter::on_fileWatcher_set_Enabled);
}

void MainWindow::setupDeviceSide() {
  enumDevice = new ENUM_DEVICE(nullptr, false, deviceModel);
  // Has no parent, because Qt does not move an object with a parent to another thread.
  fwUpdate = new QFwUpdate;
  // Signals to and from the controller cross threads, and Qt can queue an argument only if its
  // type is registered; with an unregistered one the call is dropped with a warning.
  qRegisterMetaType<FLASH_INF>("FLASH_INF");
  Dlist::registerMetaTypes();
  qRegisterMetaType<QFileInfoList>("QFileInfoList");
  registerFileTypeMetaTypes();
  registerFwUpdateDataType();
  connect(this, &MainWindow::autoSearch_setEnabled, enumDevice, &ENUM_DEVICE::on_autoSearch_setEnabled);
  connect(this, &MainWindow::searchDevice_triggered, enumDevice, &ENUM_DEVICE::on_searchDevice_triggered);
  connect(enumDevice, &ENUM_DEVICE::send_search_prepare, this, &MainWindow::search_device_prepare);
  connect(enumDevice, &ENUM_DEVICE::diskList_isReady, this, &MainWindow::search_device_finished);
  connect(enumDevice, &ENUM_DEVICE::send_Device_Arrival, fwUpdate, &QFwUpdate::RECEIVE_Device_Arrival);
  connect(&updateThread, &QThread::finished, fwUpdate, &QObject::deleteLater);
  connect(this, &MainWindow::start_update, fwUpdate, &QFwUpdate::Start_FwUpdate_Thread);
  connect(fwUpdate, &QFwUpdate::Qidx_Flash_Info, this, &MainWindow::treeView_update_FlashInfo);
  // `this` as context makes the lambda run in the window's thread, where widgets may be touched,
  // though the controller lives in another.
  connect(fwUpdate, &QFwUpdate::QuiryInfo_finished, this, [this] {
    Button_setLock(false);
    fitToDeviceRows();
  });
  connect(fwUpdate, &QFwUpdate::Update_status, this, &MainWindow::Update_FW_status_for_statistic);
  connect(fwUpdate, &QFwUpdate::send_qfwupdate_started, this, &MainWindow::qfwupdate_started);
  connect(fwUpdate, &QFwUpdate::send_qfwupdate_finished, this, &MainWindow::qfwupdate_finished);
  connect(fwUpdate, &QFwUpdate::Table_item_changed, this, &MainWindow::apply_table_item);
  connect(fwUpdate, &QFwUpdate::Device_result, this, &MainWindow::show_device_result);
  connect(&statisticsPanel, &analyse::chartRequested, this, &MainWindow::showYieldChart);
  connect(this, &MainWindow::cfg_changed, confSettings, &QConfSettings::qconfFile_cfg_changed);
  connect(this, &MainWindow::cfg_saved, confSettings, &QConfSettings::qconfFile_cfg_saved);
  connect(this, &MainWindow::clear_serialNum, confSettings, &QConfSettings::on_clear_serialNum);
  // From here on the window's signals are queued to the controller. Connections made before the
  // move follow it, since Qt picks direct or queued delivery at each emission.
  fwUpdate->moveToThread(&updateThread);
  updateThread.start(QThread::InheritPriority);
}

// Settings are stored while the widgets still exist, and the update thread is ended before the
// window's parts are deleted.
MainWindow::~MainWindow() {
  storeToolSettings();
  storeWindowPlace();
  updateThread.quit();
  updateThread.wait();  // its end deletes the controller, which ends its workers
  delete enumDevice;
  confSettings->deleteLater();
  uiLock->deleteLater();
  dirFilter->on_fileWatcher_set_Enabled(false);  // no refresh between now and its deletion
  dirFilter->deleteLater();
  delete ui;
}

// Closing during a run asks first. On yes the run is cancelled: each
// device finishes the step it is in, the rest end as FAIL "cancelled", and
// the window closes once every worker has ended. It stays responsive
// meanwhile so that restarted bridges are still announced to the workers.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (!runInProgress_) {
    QMainWindow::closeEvent(event);
    return;
  }
  event->ignore();
  if (closeWhenRunEnds_) return;  // already stopping
  QMessageBox box(QMessageBox::Question, QString(),
                  "\nA production run is in progress.\nStop it after the current step of each device and close?",
                  QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::No);
  if (box.exec() != QMessageBox::Yes) return;
  // Set before the cancel is queued, so the flag is in place when the run's end is reported.
  closeWhenRunEnds_ = true;
  // Queued, so that the cancel runs in the controller's thread and not in this one.
  QMetaObject::invokeMethod(fwUpdate, &QFwUpdate::Cancel_FwUpdate, Qt::QueuedConnection);
  statusBar()->setStyleSheet("color: black");
  statusBar()->showMessage("Stopping the production run after the current step of each device, then closing.");
}
