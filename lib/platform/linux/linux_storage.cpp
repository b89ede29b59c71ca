#include "linux_storage.h"

#include "../src/no_discovery.h"
#include "platform/win_error.h"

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

std::vector<StorageInterface> LinuxStorageInterfaces::presentOf(InterfaceClass interfaceClass) {
  return interfacesOfClass(present(), interfaceClass);
}

int32_t LinuxStorageInterfaces::interfaceDeviceNumber(const std::string& interfacePath, DeviceNumber* out) {
  return deviceNumberIn(present(), interfacePath, out);
}

int32_t LinuxStorageInterfaces::volumeMountPoint(const std::string&, std::string*) { return kErrorFileNotFound; }

int32_t LinuxStorageInterfaces::volumeInfo(const std::string&, VolumeInfo*) { return kErrorFileNotFound; }

}  // namespace platform::linuxbackend
