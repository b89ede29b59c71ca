#include "linux_storage.h"

#include "device_path.h"

namespace platform::linuxbackend {

std::vector<StorageInterface> LinuxStorageInterfaces::present() {
  std::vector<StorageInterface> found;
  for (const ScsiGenericNode& node : Sysfs(paths_.sys).scsiGenericNodes()) {
    const auto type = deviceTypeOfScsiType(node.scsiType);
    if (!type) continue;
    StorageInterface entry;
    entry.path = *type == kDeviceTypeDisk ? physicalDriveName(node.index) : cdromName(node.index);
    entry.deviceType = *type;
    entry.deviceNumber = node.index;
    entry.usb = node.usb;
    found.push_back(std::move(entry));
  }
  return found;
}

}  // namespace platform::linuxbackend
