#include "sim_storage_interfaces.h"

namespace platform {

SimStorageInterfaces::SimStorageInterfaces(const Bench& bench) : bench_(bench) {}

std::vector<StorageInterface> SimStorageInterfaces::present() {
  std::vector<StorageInterface> result;
  for (const auto& slot : bench_) {
    StorageInterface disk;
    disk.path = slot->path;
    disk.deviceType = kDiskDeviceType;
    disk.deviceNumber = slot->deviceNumber;
    disk.usb = true;
    result.push_back(disk);
  }
  return result;
}

}  // namespace platform
