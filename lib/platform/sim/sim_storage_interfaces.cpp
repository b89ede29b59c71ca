/*
 * Lists the simulated bridges as USB disks and answers the class and device number queries from a
 * fresh copy of that list. Volume queries find nothing, since the bench offers disks alone.
 */
#include "sim_storage_interfaces.h"

#include "../src/no_discovery.h"
#include "platform/win_error.h"

#include <algorithm>

#include "bench_restart.h"

namespace platform {

SimStorageInterfaces::SimStorageInterfaces(Bench& bench) : bench_(bench) {}

std::vector<StorageInterface> SimStorageInterfaces::present() {
  // Runs before the slots are read and before a slot mutex is taken here, so its changes show in
  // this same list.
  bringBackReturned(bench_);
  std::vector<StorageInterface> result;
  for (const auto& slot : bench_) {
    std::lock_guard<std::mutex> lock(slot->mutex);
    if (slot->away) continue;
    StorageInterface disk;
    disk.path = slot->path;
    disk.deviceType = kDiskDeviceType;
    disk.deviceNumber = slot->deviceNumber;
    disk.usb = true;
    result.push_back(disk);
  }
  // Ordered by device number; a bridge that came back may have a new one.
  std::sort(result.begin(), result.end(),
            [](const StorageInterface& a, const StorageInterface& b) { return a.deviceNumber < b.deviceNumber; });
  return result;
}

std::vector<StorageInterface> SimStorageInterfaces::presentOf(InterfaceClass interfaceClass) {
  return interfacesOfClass(present(), interfaceClass);
}

// Each call rebuilds the list, so the number for a path is the one valid now, not one remembered
// from an earlier call.
int32_t SimStorageInterfaces::interfaceDeviceNumber(const std::string& interfacePath, DeviceNumber* out) {
  return deviceNumberIn(present(), interfacePath, out);
}

int32_t SimStorageInterfaces::volumeMountPoint(const std::string&, std::string*) { return kErrorFileNotFound; }

int32_t SimStorageInterfaces::volumeInfo(const std::string&, VolumeInfo*) { return kErrorFileNotFound; }

}  // namespace platform
