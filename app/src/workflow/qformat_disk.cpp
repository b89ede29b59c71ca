/*
 * Formats the disk behind one device record after checking that it is a USB disk with no read-only
 * volume found. A job is stored in the object and then run, either by setFormatJob followed by
 * start, whose result leaves as a signal, or by formatDevice, which does both in the calling
 * thread and returns a code. Both paths end in formatLocked, which reads the job fields and so
 * needs lock_ held. The device record is kept as a bare pointer and must outlive the format.
 */
#include "qformat_disk.h"

#include "bridge/log.h"
#include "qtbridge/enum_usb_common.h"
#include "platform/host.h"

qFormat_Disk::qFormat_Disk() : QThread(nullptr) { BL_LOG(LOG_TRACE, "%s", ""); }

qFormat_Disk::~qFormat_Disk() {
  BL_LOG(LOG_TRACE, "%s", "");
  // run uses this object's fields, so the thread has to end before they are destroyed.
  wait();
}

void qFormat_Disk::setFormatJob(Dlist::DEVICE_INF* device, const QString& partition, const QString& format,
                                const QString& label) {
  std::lock_guard<std::mutex> lock(lock_);
  device_ = device;
  partition_ = partition;
  format_ = format;
  label_ = label;
}

int32_t qFormat_Disk::formatDevice(Dlist::DEVICE_INF* device, const QString& partition, const QString& format,
                                   const QString& label, QString* error) {
  std::lock_guard<std::mutex> lock(lock_);
  device_ = device;
  partition_ = partition;
  format_ = format;
  label_ = label;
  // Not Format_disk: it takes lock_ itself, and a std::mutex cannot be locked twice by one thread.
  return formatLocked(error);
}

int32_t qFormat_Disk::Format_disk(QString* error) {
  std::lock_guard<std::mutex> lock(lock_);
  return formatLocked(error);
}

bool qFormat_Disk::isReadOnlyDisk(const QString& devicePath) {
  std::string letter;
  // A disk without a volume letter counts as not read-only, so it can still be formatted.
  if (!getVolumeLetter(devicePath.toStdString(), &letter)) return false;
  QString label, fileSystem, style;
  bool readOnly = false;
  getVolumeInfo(letter, &label, &fileSystem, &style, &readOnly, "n/a");
  return readOnly;
}

int32_t qFormat_Disk::formatLocked(QString* error) {
  QString text;
  int32_t result = 0;
  const std::string path = device_ ? device_->userDataString(Dlist::KEY_DEVICE_PATH) : std::string();
  // A bridge that presents a CD-ROM is listed by it; the disk beside it is
  // what gets formatted.
  const std::string disk = device_ ? bridgeDiskPath(*device_) : std::string();
  uint32_t type = 0;
  platform::DiskFormatRequest request;
  request.devicePath = disk;
  request.usbNodeId = device_ ? device_->userDataString(Dlist::KEY_PARENT_INSTANCE_ID) : std::string();
  request.label = label_.toStdString();
  // Only a disk reached over USB is ever formatted (whatever its number).
  if (!device_ || disk.empty() || device_->userDataNumber(Dlist::KEY_USB_DISK) != 1 ||
      parseDeviceNumber(disk, &type) < 0 || type != FILE_DEVICE_DISK) {
    // Names the listed path, since disk may be empty here.
    text = QString("Invalid device %1.").arg(QString::fromStdString(path));
    result = -1;
  } else if (isReadOnlyDisk(QString::fromStdString(disk))) {
    text = QString("Device has read only volume %1.").arg(QString::fromStdString(disk));
    result = -2;
  } else if (!platform::parsePartitionStyle(partition_.toStdString(), &request.partitionStyle) ||
             !platform::parseFileSystem(format_.toStdString(), &request.fileSystem)) {
    text = QString("%1: unknown partition style \"%2\" or file system \"%3\"")
               .arg(QString::fromStdString(path), partition_, format_);
    result = -2;
  } else {
    BL_LOG(LOG_DEBUG, "Formatting %s ...", disk.c_str());
    platform::DiskFormatReport report;
    const int32_t status = platform::host().diskFormat().format(request, &report);
    for (const std::string& said : report.log) BL_LOG(LOG_DEBUG, "%s", said.c_str());
    if (status != 0) {
      text = QString::fromStdString(report.error);
      BL_LOG(LOG_CRITICAL, "Runtime failed. %s", disk.c_str());
      result = -2;
    }
  }
  // Three cases return -2, so the text picks out the read-only one; a failed format was logged
  // above.
  if (result == -1 || (result == -2 && text.startsWith("Device has"))) BL_LOG(LOG_CRITICAL, "%s", text.toUtf8().constData());
  // Also done on success, when it clears the caller's text.
  if (error) *error = text;
  return result;
}

void qFormat_Disk::run() { emit send_qFormat_Disk_status(Format_disk() == 0); }
