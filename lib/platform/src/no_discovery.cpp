/*
 * Stands in for USB discovery: hub and port queries fail with kErrorFileNotFound, and the
 * notification calls succeed while only keeping a mask. The two functions at the end search a
 * present() list for a backend such as the simulated one.
 */
#include "no_discovery.h"

#include "platform/win_error.h"

namespace platform {

int32_t EmptyUsbTree::openHub(const std::string&, UsbHubInfo*) { return kErrorFileNotFound; }
int32_t EmptyUsbTree::portConnection(const std::string&, uint32_t, UsbPortInfo*) { return kErrorFileNotFound; }

int32_t NoDeviceNotifications::start(uint32_t mask) {
  mask_ |= mask;
  return kErrorSuccess;
}

int32_t NoDeviceNotifications::stop(uint32_t mask) {
  // Clears just the given bits: after start(3), stop(1) leaves 2.
  mask_ &= ~mask;
  return kErrorSuccess;
}

std::vector<StorageInterface> interfacesOfClass(const std::vector<StorageInterface>& present, InterfaceClass cls) {
  std::vector<StorageInterface> result;
  for (const StorageInterface& entry : present)
    if (entry.interfaceClass == cls) result.push_back(entry);
  return result;
}

int32_t deviceNumberIn(const std::vector<StorageInterface>& present, const std::string& path, DeviceNumber* out) {
  // The first entry with the path wins, and *out stays untouched when none matches.
  for (const StorageInterface& entry : present) {
    if (entry.path != path) continue;
    out->deviceType = entry.deviceType;
    out->deviceNumber = entry.deviceNumber;
    return kErrorSuccess;
  }
  return kErrorFileNotFound;
}

}  // namespace platform
