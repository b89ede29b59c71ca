// The machine's USB topology as the OS layer shows it: host controllers,
// their root hubs, hubs with their ports, and the device nodes below a
// port (a USB device, its storage function, the disk and CD-ROM nodes).
// Nodes are named by an instance id that is stable while the device stays
// plugged in; the Linux backend uses the sysfs device path, the simulated
// one a Windows-like instance id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct UsbHostController {
  std::string interfacePath;  // how the controller is named when nothing better is known
  std::string description;    // empty when the system has none
  std::string rootHubName;    // what openHub takes; empty: the root hub cannot be read
  std::string nodeId;         // the controller's device node
};

struct UsbHubInfo {
  std::string description;  // empty when the system has none
  uint32_t portCount = 0;
  std::string nodeId;
};

struct UsbPortInfo {
  bool connected = false;   // false: "no device" on this port
  bool isHub = false;
  std::string nodeId;       // the USB device's node; empty when it could not be resolved
  std::string hubName;      // for a hub: what openHub takes
};

// Properties of one device node; fields the system does not have are empty.
struct DeviceNode {
  std::string instanceId;
  std::string description;
  std::string hardwareId;
  std::string service;
  std::string className;
};

class UsbTree {
 public:
  virtual ~UsbTree() = default;
  // The present host controllers, in the order the system lists them.
  virtual std::vector<UsbHostController> hostControllers() = 0;
  // Reads a hub's node information. 0 or an error code (the hub is then
  // passed over).
  [[nodiscard]] virtual int32_t openHub(const std::string& hubName, UsbHubInfo* out) = 0;
  // Connection information of one port (1 to the port count). 0 or an error.
  [[nodiscard]] virtual int32_t portConnection(const std::string& hubName, uint32_t port, UsbPortInfo* out) = 0;
  // A node's properties; false when the node is gone or has no instance id
  // and description.
  virtual bool nodeProperties(const std::string& nodeId, DeviceNode* out) = 0;
  // A node's children in the system's order; empty for a leaf or a gone node.
  virtual std::vector<std::string> children(const std::string& nodeId) = 0;
  // A node's parent; false when it has none or is gone.
  virtual bool parent(const std::string& nodeId, std::string* parentId) = 0;
};

}  // namespace platform
