// The simulated host's USB tree walked as the device search walks it,
// written as indented text: controllers, hubs with their port counts, and
// per connected port what is plugged in, with the disks and CD-ROMs below
// a device by their device numbers.
#pragma once

#include <map>
#include <string>

#include "platform/host.h"

namespace simtest {

inline std::string deviceLine(platform::Host& host, const std::string& nodeId) {
  std::map<std::string, std::string> units;  // node id -> "disk 3"
  for (const auto cls : {platform::kInterfaceDisk, platform::kInterfaceCdRom})
    for (const platform::StorageInterface& e : host.storage().presentOf(cls))
      units[e.nodeId] = (cls == platform::kInterfaceDisk ? "disk " : "cdrom ") + std::to_string(e.deviceNumber);
  platform::DeviceNode node;
  std::string line = host.usbTree().nodeProperties(nodeId, &node) ? node.description : "?";
  for (const std::string& child : host.usbTree().children(nodeId)) line += ", " + units[child];
  return line;
}

inline void hubText(platform::Host& host, const std::string& hubName, const std::string& indent, std::string* out) {
  platform::UsbHubInfo hub;
  if (host.usbTree().openHub(hubName, &hub) != 0) return;
  *out += indent + "hub " + hub.description + ", " + std::to_string(hub.portCount) + " ports\n";
  for (uint32_t port = 1; port <= hub.portCount; ++port) {
    platform::UsbPortInfo info;
    if (host.usbTree().portConnection(hubName, port, &info) != 0 || !info.connected) continue;
    *out += indent + " " + std::to_string(port) + ": ";
    if (info.isHub) {
      *out += "\n";
      hubText(host, info.hubName, indent + "  ", out);
    } else {
      *out += deviceLine(host, info.nodeId) + "\n";
    }
  }
}

inline std::string usbTreeText(platform::Host& host) {
  std::string out;
  for (const platform::UsbHostController& c : host.usbTree().hostControllers()) {
    out += "controller " + (c.description.empty() ? c.interfacePath : c.description) + "\n";
    hubText(host, c.rootHubName, " ", &out);
  }
  return out;
}

}  // namespace simtest
