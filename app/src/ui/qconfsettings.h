// The parameter panel: the identity values of the selected configuration
// file (manufacturer, product, VID, PID, SCSI strings, bcdDevice, disk idle
// time, serial number) and the disk preparation choices. The window keeps
// it hidden; its values travel with every run.
#pragma once

#include <QString>
#include <QWidget>

#include "qfwupdatedata.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class QConfSettings : public QWidget {
  Q_OBJECT
 public:
  explicit QConfSettings(QWidget* parent = nullptr);

  const ConfPanelValues& values() const { return values_; }
  // The file of the last successful load (absolute); empty after a failed one.
  const QString& loadedFile() const { return loadedFile_; }
  // The serial number field as typed or scanned, and giving it the focus.
  QString typedSerial() const;
  void focusSerial();

  QComboBox* partition_comboBox = nullptr;
  QComboBox* format_comboBox = nullptr;
  QLineEdit* volume_name_lineEdit = nullptr;

 public slots:
  void qconfFile_cfg_changed(QString cfgFile, QString binFlashFile, bool serial_barCode);
  void qconfFile_cfg_saved(QString cfgFile);
  void on_clear_serialNum(bool barcodeEnabled);

 private:
  void buildForm();
  void showValues();

  ConfPanelValues values_;
  bool barCode_ = false;
  QString loadedFile_;
  QString loadedFirmware_;
  // The texts the fields had when the file was loaded (or last saved): only
  // a field the operator changed is written, so that what the panel cannot
  // show whole (a product name cut to an older firmware's 15 characters, a
  // serial advanced since) stays in the file as it is.
  ConfPanelValues shown_;

  QGroupBox* PG_groupBox = nullptr;
  QLineEdit* Manufacture_lineEdit = nullptr;
  QLineEdit* Product_lineEdit = nullptr;
  QLineEdit* VID_lineEdit = nullptr;
  QLineEdit* PID_lineEdit = nullptr;
  QLineEdit* SCSI_Vendor_lineEdit = nullptr;
  QLineEdit* SCSI_Product_lineEdit = nullptr;
  QLabel* bcdDevice_label = nullptr;
  QLineEdit* bcdDevice_lineEdit = nullptr;
  QLabel* Disk_IPS_label = nullptr;
  QLineEdit* Disk_IPS_lineEdit = nullptr;
  QLineEdit* Serial_lineEdit = nullptr;
};
