// A disk's volume: where it is mounted and what it holds.
#include "platform/host.h"
#include "qtbridge/enum_usb_common.h"

bool getVolumeLetter(const std::string& devicePath, std::string* letter) {
  uint32_t type = 0;
  const int32_t number = parseDeviceNumber(devicePath, &type);
  if (number < 0) return false;
  platform::StorageInterfaces& storage = platform::host().storage();
  // Each volume interface comes with the number of the disk it lies on.
  for (const platform::StorageInterface& volume : storage.presentOf(platform::kInterfaceVolume)) {
    if (volume.deviceType != type || volume.deviceNumber != uint32_t(number)) continue;
    std::string mountPoint;
    // A matching volume that is not mounted is passed over.
    if (storage.volumeMountPoint(volume.path, &mountPoint) != 0 || mountPoint.empty()) continue;
    *letter = mountPoint;
    return true;
  }
  return false;
}

void getVolumeInfo(const std::string& letter, QString* label, QString* fileSystem,
                   QString* partitionStyle, bool* readOnly, const QString& defaultText) {
  *label = *fileSystem = *partitionStyle = defaultText;
  if (letter.empty()) return;
  platform::VolumeInfo info;
  if (platform::host().storage().volumeInfo(letter, &info) != 0) return;
  *label = QString::fromStdString(info.label);
  *fileSystem = QString::fromStdString(info.fileSystem);
  if (readOnly) *readOnly = info.readOnly;
  if (info.partitionStyle == "MBR" || info.partitionStyle == "GPT" || info.partitionStyle == "RAW")
    *partitionStyle = QString::fromStdString(info.partitionStyle);
}
