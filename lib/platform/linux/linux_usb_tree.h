// UsbTree of the Linux backend, read from /sys/bus/usb/devices: one host
// controller per root hub "usbN", hubs by their device names ("usb2",
// "2-1", "2-1.4"), a hub's port count from "maxchild", a hub told by its
// device class 09, descriptions from the product strings. Node ids are
// sysfs device paths (SysfsTree).
#pragma once

#include "platform/usb_tree.h"
#include "sysfs.h"
#include "sysfs_tree.h"

namespace platform::linuxbackend {

class LinuxUsbTree : public UsbTree {
 public:
  explicit LinuxUsbTree(LinuxPaths paths);
  std::vector<UsbHostController> hostControllers() override;
  [[nodiscard]] int32_t openHub(const std::string& hubName, UsbHubInfo* out) override;
  [[nodiscard]] int32_t portConnection(const std::string& hubName, uint32_t port, UsbPortInfo* out) override;
  bool nodeProperties(const std::string& nodeId, DeviceNode* out) override;
  std::vector<std::string> children(const std::string& nodeId) override;
  bool parent(const std::string& nodeId, std::string* parentId) override;

 private:
  // The device folder of a hub name; empty for a name that is no USB device name.
  std::string usbDevicePath(const std::string& name) const;
  std::string describe(const std::string& nodePath) const;

  LinuxPaths paths_;
  SysfsTree tree_;
};

}  // namespace platform::linuxbackend
