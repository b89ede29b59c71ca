/*
 * Finds a device's mount point in two steps: its path leads to a disk number, and that number
 * leads to a volume. queryDevice puts the result into the flash information as drive_letter.
 */
#include "device_query.h"

#include "platform/host.h"

QString deviceVolumeMountPoint(const Dlist::DEVICE_INF& device) {
  const std::string path = device.userDataString(Dlist::KEY_DEVICE_PATH);
  platform::StorageInterfaces& storage = platform::host().storage();
  // -1 stands for no disk interface with this path; the search then ends before any volume is
  // asked.
  int64_t disk = -1;
  for (const platform::StorageInterface& i : storage.present()) {
    if (i.interfaceClass == platform::kInterfaceDisk &&
        QString::fromStdString(i.path).compare(QString::fromStdString(path), Qt::CaseInsensitive) == 0) {
      disk = i.deviceNumber;
    }
  }
  if (disk < 0) return QString();
  for (const platform::StorageInterface& volume : storage.presentOf(platform::kInterfaceVolume)) {
    platform::DeviceNumber number;
    // A volume whose number cannot be read is passed over, as is one on another disk; the first
    // match with a mount point wins.
    if (storage.interfaceDeviceNumber(volume.path, &number) != 0 || number.deviceNumber != disk) continue;
    std::string mountPoint;
    if (storage.volumeMountPoint(volume.path, &mountPoint) == 0 && !mountPoint.empty()) {
      return QString::fromStdString(mountPoint);
    }
  }
  return QString();
}

void queryDevice(Dlist::DEVICE_INF& device, FLASH_INF* info) {
  const QString point = deviceVolumeMountPoint(device);
  info->drive_letter = point.isEmpty() ? "n/a" : point.toStdString();
}
