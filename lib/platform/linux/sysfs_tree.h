// The sysfs device tree (/sys/devices) as a tree of device nodes. A node is
// named by its canonical sysfs path, which stays the same while the device
// is plugged in. Class folders of a device ("block", "scsi_generic") are
// looked through, so a SCSI device's children are its block device and its
// generic node; USB endpoints and attribute folders are no nodes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::linuxbackend {

class SysfsTree {
 public:
  explicit SysfsTree(const std::string& sysRoot);

  // The node id of the device folder at `path` (any spelling, links
  // followed); nothing when it is no device node of this tree.
  std::optional<std::string> nodeOf(const std::string& path) const;
  // The node's parent node; nothing at the top of the tree or for a node
  // that is gone.
  std::optional<std::string> parent(const std::string& nodeId) const;
  // The node's children: device folders in natural order ("2-1.2" before
  // "2-1.10"), then block devices, then generic nodes.
  std::vector<std::string> children(const std::string& nodeId) const;
  // True when the node or one of its ancestors is a USB device (not a root
  // hub: a device plugged into a port).
  bool underUsbDevice(const std::string& nodeId) const;
  // That USB device's node, if there is one.
  std::optional<std::string> usbDeviceOf(const std::string& nodeId) const;
  // The node id without the devices folder: "pci0000:00/0000:00:14.0".
  std::string pathBelowDevices(const std::string& nodeId) const;

 private:
  std::string devices_;  // canonical <root>/devices; empty when there is none
};

// "2-1.4" and the like: a USB device on a port.
bool isUsbPortDeviceName(const std::string& name);
// "usb3": a root hub.
bool isRootHubName(const std::string& name);
// Orders names with their digit runs compared as numbers.
bool naturalLess(const std::string& a, const std::string& b);

}  // namespace platform::linuxbackend
