#include "qconfsettings.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "bridge/log.h"
#include "bridge/serial_increment.h"
#include "conf_panel_load.h"
#include "platform/file_lock.h"

namespace {

using namespace panel_tags;

int32_t number(const QString& text, int base) { return static_cast<int32_t>(text.toUInt(nullptr, base)); }

}  // namespace

QConfSettings::QConfSettings(QWidget* parent) : QWidget(parent) { buildForm(); }

void QConfSettings::qconfFile_cfg_changed(QString cfgFile, QString binFlashFile, bool serial_barCode) {
  PG_groupBox->setEnabled(!cfgFile.isEmpty());
  if (const int status = loadConfPanelValues(cfgFile, binFlashFile, &values_); status != 0) {
    loadedFile_.clear();  // the texts shown belong to no file that can be saved
    if (!cfgFile.isEmpty())
      BL_WLOG(LOG_CRITICAL, L"Configuration %ls cannot be read (status %d); the panel does not show it.",
              cfgFile.toStdWString().c_str(), status);
    return;
  }
  loadedFile_ = QFileInfo(cfgFile).absoluteFilePath();
  loadedFirmware_ = binFlashFile;
  loadedSerial_ = values_.serial;
  barCode_ = serial_barCode;
  showValues();
}

void QConfSettings::showValues() {
  Manufacture_lineEdit->setText(values_.manufacturer);
  Product_lineEdit->setText(values_.product);
  SCSI_Vendor_lineEdit->setText(values_.scsi_vendor);
  SCSI_Product_lineEdit->setText(values_.scsi_product);
  PID_lineEdit->setText(values_.pid);
  VID_lineEdit->setText(values_.vid);
  if (!barCode_) Serial_lineEdit->setText(values_.serial);
  Disk_IPS_label->setEnabled(!values_.disk_ips.isEmpty());
  Disk_IPS_lineEdit->setEnabled(!values_.disk_ips.isEmpty());
  Disk_IPS_lineEdit->setText(values_.disk_ips);
  bcdDevice_label->setEnabled(!values_.bcd_device.isEmpty());
  bcdDevice_lineEdit->setEnabled(!values_.bcd_device.isEmpty());
  bcdDevice_lineEdit->setText(values_.bcd_device);
}

// Writes the panel's values into the file it loaded them from, set into
// that file as it is now: a serial number a run advanced since the load is
// kept unless the operator typed another one.
void QConfSettings::qconfFile_cfg_saved(QString cfgFile) {
  values_.manufacturer = Manufacture_lineEdit->text();
  values_.product = Product_lineEdit->text();
  values_.pid = PID_lineEdit->text();
  values_.vid = VID_lineEdit->text();
  values_.scsi_vendor = SCSI_Vendor_lineEdit->text();
  values_.scsi_product = SCSI_Product_lineEdit->text();
  values_.bcd_device = bcdDevice_lineEdit->text();
  values_.disk_ips = Disk_IPS_lineEdit->text();
  values_.serial = Serial_lineEdit->text();
  if (loadedFile_.isEmpty() || QFileInfo(cfgFile).absoluteFilePath() != loadedFile_) {
    BL_WLOG(LOG_CRITICAL, L"Configuration %ls was not loaded into the panel; its values are not written.",
            cfgFile.toStdWString().c_str());
    return;
  }
  // Read again and written back under the file's lock, as a serial advance
  // does: another station (or a run) advancing the serial in between would
  // otherwise be rolled back, and the serial handed out twice.
  platform::FileLock fileLock;
  std::string lockError;
  if (!fileLock.lock(cfgFile.toStdString(), kCfgFileLockWaitMs, &lockError)) {
    BL_WLOG(LOG_CRITICAL, L"Configuration %ls: %ls; the panel's values are not written.", cfgFile.toStdWString().c_str(),
            QString::fromStdString(lockError).toStdWString().c_str());
    return;
  }
  ConfPanelValues current;
  if (loadConfPanelValues(cfgFile, loadedFirmware_, &current) != 0) {
    BL_WLOG(LOG_CRITICAL, L"Configuration %ls cannot be read again; the panel's values are not written.",
            cfgFile.toStdWString().c_str());
    return;
  }
  const bool serialTyped = values_.serial != loadedSerial_;
  if (!serialTyped) values_.serial = current.serial;
  PG_p& pg = current.pg;
  (void)pg.set_param_text(kTagManufacture, values_.manufacturer.toStdString());
  (void)pg.set_param_text(kTagProduct, values_.product.toStdString());
  (void)pg.set_param_text(kTagScsiVendor, values_.scsi_vendor.toStdString());
  (void)pg.set_param_text(kTagScsiProduct, values_.scsi_product.toStdString());
  if (serialTyped) (void)pg.set_param_text(kTagSerial, values_.serial.toStdString());
  (void)pg.set_param_number(kTagPid, number(values_.pid, 16));
  (void)pg.set_param_number(kTagVid, number(values_.vid, 16));
  if (!values_.disk_ips.isEmpty()) (void)pg.set_param_number(kTagDiskIps, number(values_.disk_ips, 10));
  if (!values_.bcd_device.isEmpty()) (void)pg.set_param_number(kTagBcdDevice, number(values_.bcd_device, 16));
  if (pg.write_cfg(cfgFile.toStdString()) != 0)
    BL_WLOG(LOG_CRITICAL, L"Configuration %ls could not be written.", cfgFile.toStdWString().c_str());
  values_.pg = pg;
  loadedSerial_ = values_.serial;
}

QString QConfSettings::typedSerial() const { return Serial_lineEdit->text(); }

void QConfSettings::focusSerial() { Serial_lineEdit->setFocus(Qt::OtherFocusReason); }

void QConfSettings::on_clear_serialNum(bool barcodeEnabled) {
  if (!barcodeEnabled) return;
  Serial_lineEdit->clear();
  Serial_lineEdit->setFocus(Qt::OtherFocusReason);
}
