// The USB topology of a simulated bench: host controllers, each with its
// root hub; hubs with their port counts and what is plugged into each port
// (another hub or a USB device by its id, a bridge by its name); USB
// devices that are not bridges. Bench files describe the same in their
// "usb" section (docs/bench.md).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/bridge_config.h"

namespace platform {

struct SimUsbController {
  std::string description = "Simulated USB 3.0 eXtensible Host Controller";  // "": none
  std::string rootHub;  // id of the hub that is this controller's root hub
  std::string link;     // "usb2", "usb3", "usb3.1", "usb3.2"; "": not shared (no limit)
};

struct SimUsbHub {
  std::string id;
  std::string description;  // "": none
  uint32_t ports = 4;
  // Port number (1 to ports) to the id of the hub, device or bridge on it.
  std::map<uint32_t, std::string> connect;
  std::string link;  // its upstream link, as for a controller
};

// A USB device that is no bridge of the family: with `disk`, a plain USB
// disk (standard commands only, its own INQUIRY identity and medium);
// without, a device with no storage at all (a keyboard, a camera).
struct SimUsbDevice {
  std::string id;
  std::string description = "USB Input Device";
  std::optional<sim::BridgeConfig> disk;
};

struct SimUsbLayout {
  std::vector<SimUsbController> controllers;
  std::vector<SimUsbHub> hubs;
  std::vector<SimUsbDevice> devices;

  // No controllers: the host puts every bridge on a root hub of its own
  // controller, one port each.
  bool empty() const { return controllers.empty() && hubs.empty() && devices.empty(); }
};

// The bulk bandwidth every transfer behind a link of that speed shares
// (docs/bench.md gives the sources); 0 for "" or an unknown speed.
uint64_t usbLinkBytesPerSecond(const std::string& link);

// A plain USB disk as a device of the layout: answers INQUIRY as `product`
// of `vendor`, with a revision no bridge of the family has.
sim::BridgeConfig plainUsbDisk(const std::string& vendor, const std::string& product);

}  // namespace platform
