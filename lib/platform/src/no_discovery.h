// A USB tree without controllers and notifications that never come, for a
// backend that has not got its own yet.
#pragma once

#include "platform/device_notifications.h"
#include "platform/usb_tree.h"

namespace platform {

class EmptyUsbTree : public UsbTree {
 public:
  std::vector<UsbHostController> hostControllers() override { return {}; }
  int32_t openHub(const std::string&, UsbHubInfo*) override;
  int32_t portConnection(const std::string&, uint32_t, UsbPortInfo*) override;
  bool nodeProperties(const std::string&, DeviceNode*) override { return false; }
  std::vector<std::string> children(const std::string&) override { return {}; }
  bool parent(const std::string&, std::string*) override { return false; }
};

class NoDeviceNotifications : public DeviceNotifications {
 public:
  int32_t start(uint32_t mask) override;
  int32_t stop(uint32_t mask) override;
  uint32_t mask() const override { return mask_; }
  int readyDescriptor() const override { return -1; }
  std::vector<DeviceChange> take() override { return {}; }

 private:
  uint32_t mask_ = 0;
};

// Interfaces of one class out of a present() list (disks and CD-ROMs only).
std::vector<StorageInterface> interfacesOfClass(const std::vector<StorageInterface>& present, InterfaceClass cls);
// The device number of an interface path in a present() list, or
// kErrorFileNotFound.
int32_t deviceNumberIn(const std::vector<StorageInterface>& present, const std::string& path, DeviceNumber* out);

}  // namespace platform
