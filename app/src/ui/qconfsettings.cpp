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
  shown_ = values_;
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

// Writes the fields the operator changed into the file they were loaded
// from, set into that file as it is now: a serial number a run advanced
// since the load is kept unless the operator typed another one, and a
// field left alone never rewrites its key.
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
  if (values_.serial == shown_.serial) values_.serial = current.serial;
  PG_p& pg = current.pg;
  const auto setText = [&pg](int32_t tag, const QString& now, const QString& before) {
    if (now != before) (void)pg.set_param_text(tag, now.toStdString());
  };
  const auto setNumber = [&pg](int32_t tag, const QString& now, const QString& before, int base) {
    if (now != before && !now.isEmpty()) (void)pg.set_param_number(tag, number(now, base));
  };
  setText(kTagManufacture, values_.manufacturer, shown_.manufacturer);
  setText(kTagProduct, values_.product, shown_.product);
  setText(kTagScsiVendor, values_.scsi_vendor, shown_.scsi_vendor);
  setText(kTagScsiProduct, values_.scsi_product, shown_.scsi_product);
  setText(kTagSerial, values_.serial, current.serial);
  setNumber(kTagPid, values_.pid, shown_.pid, 16);
  setNumber(kTagVid, values_.vid, shown_.vid, 16);
  setNumber(kTagDiskIps, values_.disk_ips, shown_.disk_ips, 10);
  setNumber(kTagBcdDevice, values_.bcd_device, shown_.bcd_device, 16);
  if (pg.write_cfg(cfgFile.toStdString()) != 0)
    BL_WLOG(LOG_CRITICAL, L"Configuration %ls could not be written.", cfgFile.toStdWString().c_str());
  values_.pg = pg;
  shown_ = values_;
}

QString QConfSettings::typedSerial() const { return Serial_lineEdit->text(); }

void QConfSettings::focusSerial() { Serial_lineEdit->setFocus(Qt::OtherFocusReason); }

void QConfSettings::on_clear_serialNum(bool barcodeEnabled) {
  if (!barcodeEnabled) return;
  Serial_lineEdit->clear();
  Serial_lineEdit->setFocus(Qt::OtherFocusReason);
}
