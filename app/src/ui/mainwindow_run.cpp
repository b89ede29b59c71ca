// Starting a production run: the checks, the run data, and the run
// controls that keep a second run or a search from starting meanwhile.
#include <QFileInfo>
#include <QStatusBar>
#include <QTimer>

#include "bridge/log.h"
#include "mainwindow.h"
#include "qconfsettings.h"
#include "qfwupdate.h"
#include "qtbridge/enum_device.h"
#include "run_inputs.h"
#include "records/run_recorder.h"
#include "station/account.h"
#include "ui_mainwindow.h"

namespace {
constexpr uint32_t kVolumeNotify = 4;

std::wstring wide(const QString& text) { return text.toStdWString(); }
}  // namespace

// The run controls are locked here, before the controller hears of the
// run, so that a second F6 cannot start a run over the running one; and a
// start is refused while the last run has not announced its end.
void MainWindow::on_actionUpdate_triggered() {
  if (runInProgress_ || Button_isLocked()) return;
  QFwUpdateData fwdata;
  if (!update_parameter_check()) return;
  fwdata.settings = toolSettings.data;
  fwdata.panel = confSettings->values();
  fwdata.serial_from_records = station_.serialFromRecords;
  if (!prepareRecords()) return;
  runInProgress_ = true;
  Button_setLock(true);
  markRowsForRun(selectedDevices);
  emit start_update(selectedDevices, fwdata);
}

// The run's records go where the station's setting says, else to the
// station's own file in the working folder; a database the setting names
// that cannot be used keeps the run from starting.
bool MainWindow::prepareRecords() {
  std::string error, warning;
  const records::RecordsTarget target = records::recordsTarget({}, station_.recordsDatabase);
  std::shared_ptr<records::RunRecorder> recorder =
      records::openForRun(target, station_.serialFromRecords, &error, &warning);
  if (!error.empty()) {
    BL_LOG(LOG_CRITICAL, "%s", error.c_str());
    uiHelper.failureBox(QString::fromStdString(error));
    return false;
  }
  if (!warning.empty()) BL_LOG(LOG_WARNING, "%s", warning.c_str());
  records::RunRecord base;
  base.station = records::stationName(station_.name.toStdString());
  base.operatorAccount = station::currentAccount().name;
  fwUpdate->setRecorder(recorder, base);
  return true;
}

bool MainWindow::update_parameter_check() {
  if (selectedDevices.empty()) {
    uiHelper.failureBox("No device to update_start.");
    return false;
  }
  storeToolSettings();
  const ToolSettingsData& stored = toolSettings.data;
  if (ui->actionStep_Fwupdate->isChecked() && ui->bin_normal_comboBox->currentText().isEmpty()) {
    return refuseStart("No firmware bin file.", ui->bin_normal_comboBox);
  }
  if (ui->actionStep_PG->isChecked()) {
    if (ui->actionSerial_barcode->isChecked() && !barcodeSerialReady()) return false;
    // Without a file every device would fail at its page step.
    if (ui->cfg_comboBox->currentText().isEmpty()) {
      return refuseStart(ui->actionView_cfg->isChecked()
                             ? "configuration page: no configuration file selected."
                             : "configuration page: no configuration file selected (View, File Select, "
                               "Configure shows the list).",
                         ui->cfg_comboBox);
    }
  }
  struct FileCheck {
    QAction* step;
    QComboBox* box;
    const char* refusal;
  } checks[] = {
      {ui->actionBurn_CDROM, ui->iso_sel_comboBox, "No iso file to burn."},
      {ui->actionWrite_MBR, ui->img_sel_comboBox, "No image file to write."},
      {ui->actionStep_PreloadFiles, ui->preload_file_comboBox, "No preload folder is selected."},
  };
  for (const FileCheck& check : checks) {
    if (check.step->isChecked() && check.box->currentText().isEmpty()) return refuseStart(check.refusal, check.box);
  }
  // The operator's edits in the panel go into the configuration file
  // first, so that the file is checked as the run will use it.
  if (ui->actionStep_PG->isChecked()) emit cfg_saved(stored.CfgSel);
  // The files themselves, as each worker will check them again: a file
  // gone or damaged since it was listed stops the start, not every device.
  QFwUpdateData planned;
  planned.settings = stored;
  planned.panel = confSettings->values();
  const QString problem = runInputProblem(planned, goldenImageChosen(stored));
  if (!problem.isEmpty()) return refuseStart("The run cannot start: " + problem, nullptr);
  logRunInputs();
  return true;
}

bool MainWindow::refuseStart(const QString& message, QComboBox* box) {
  uiHelper.warningBox(message);
  if (box) box->setFocus(Qt::OtherFocusReason);
  return false;
}

void MainWindow::logRunInputs() {
  const ToolSettingsData& stored = toolSettings.data;
  if (ui->actionStep_Fwupdate->isChecked()) {
    BL_WLOG(LOG_DEBUG, L"Normal fw: %ls", wide(stored.FwFlashBinSel).c_str());
    BL_WLOG(LOG_DEBUG, L"Golden fw: %ls", wide(stored.FwGoldenBinSel).c_str());
  }
  if (ui->actionStep_PG->isChecked()) BL_WLOG(LOG_DEBUG, L"Configure: %ls", wide(stored.CfgSel).c_str());
  if (ui->actionBurn_CDROM->isChecked()) BL_WLOG(LOG_DEBUG, L"Iso: %ls", wide(stored.IsoSel).c_str());
  if (ui->actionWrite_MBR->isChecked()) BL_WLOG(LOG_DEBUG, L"Image: %ls", wide(stored.ImgSel).c_str());
  if (ui->actionStep_PreloadFiles->isChecked()) BL_WLOG(LOG_DEBUG, L"Preload: %ls", wide(stored.PreloadSel).c_str());
}

// In bar-code mode the page step writes the scanned serial into the file
// and onto the device: without a scanned code that would be an empty
// serial, and one code for several devices without the increment the
// same serial on each of them.
bool MainWindow::barcodeSerialReady() {
  const char* refusal = nullptr;
  if (confSettings->typedSerial().trimmed().isEmpty()) {
    refusal = "No serial number scanned.";
  } else if (selectedDevices.size() > 1 && !ui->actionSerial_inc->isChecked()) {
    refusal = "One scanned serial number is for one device: select one device.";
  }
  if (!refusal) return true;
  uiHelper.warningBox(refusal);
  confSettings->focusSerial();
  return false;
}

void MainWindow::Button_setLock(bool lock) {
  ui->actionUpdate->setEnabled(!lock);
  ui->device_search_toolButton->setEnabled(!lock);
  emit autoSearch_setEnabled(!lock);
}

void MainWindow::Button_setLock() { Button_setLock(true); }
void MainWindow::Button_Unlock() { Button_setLock(false); }
bool MainWindow::Button_isLocked() { return !ui->device_search_toolButton->isEnabled(); }

void MainWindow::qfwupdate_started() {
  Button_setLock(true);
  if (ui->actionStep_PreloadFiles->isChecked()) enumDevice->start_device_notify(kVolumeNotify);
  emit enable_qdirfilter_fileWatcher(false);
}

void MainWindow::qfwupdate_finished() {
  emit ui->cfg_comboBox->currentTextChanged(ui->cfg_comboBox->currentText());
  emit enable_qdirfilter_fileWatcher(true);
  if (ui->actionStep_PreloadFiles->isChecked()) enumDevice->stop_device_notify(kVolumeNotify);
  QTimer::singleShot(100, this, [this] {
    runInProgress_ = false;
    Button_setLock(false);
    if (closeWhenRunEnds_) close();
  });
}

void MainWindow::reloadPanel() {
  const QString cfg = ui->cfg_comboBox->currentData(Qt::UserRole).value<QFileInfo>().absoluteFilePath();
  const QString bin = ui->bin_normal_comboBox->currentData(Qt::UserRole).value<QFileInfo>().absoluteFilePath();
  const bool hasCfg = ui->cfg_comboBox->currentIndex() >= 0;
  const bool hasBin = ui->bin_normal_comboBox->currentIndex() >= 0;
  emit cfg_changed(hasCfg ? cfg : QString(), hasBin ? bin : QString(), ui->actionSerial_barcode->isChecked());
}

void MainWindow::on_cfg_comboBox_currentTextChanged(QString) { reloadPanel(); }
void MainWindow::on_bin_normal_comboBox_currentTextChanged(QString) { reloadPanel(); }
