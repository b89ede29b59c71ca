// The USB topology of the bench resolved for the host: every port knows
// what is plugged into it by index, and the layout has been checked.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/sim_usb_layout.h"

namespace platform {

struct Plug {
  enum class Kind { Hub, Slot, Device };
  Kind kind = Kind::Hub;
  size_t index = 0;  // into Topology::hubs, the bench's slots, or Topology::devices
};

struct TopologyHub {
  std::string description;
  uint32_t ports = 0;
  std::map<uint32_t, Plug> plugs;
};

struct TopologyController {
  std::string description;
  size_t rootHub = 0;
};

struct Topology {
  std::vector<TopologyController> controllers;
  std::vector<TopologyHub> hubs;
  std::vector<SimUsbDevice> devices;  // the layout's devices, in its order
  // Shared links: hub h's upstream link is link h, controller c's is link
  // hubs.size() + c. Their bulk bandwidth (0: not shared, no limit), and
  // for every slot the links between it and its controller that have one.
  std::vector<uint64_t> linkBytesPerSecond;
  std::vector<std::vector<size_t>> slotLinks;
};

// Where a layout is wrong: the key ("usb.hubs[1].connect.5") and what.
struct LayoutProblem {
  std::string key;
  std::string problem;
};

// Resolves `layout` over `bridges`. Slots are numbered bridges first, then
// the layout's plain disks in device order. An empty layout puts each
// bridge on a port of one root hub. False with *problem when a port lies
// beyond its hub's count, a name is unknown or ambiguous, something sits
// on two ports (or is a root hub and on a port), hubs form a loop, a
// hub, device or bridge is on no port, a hub's link is faster than the
// link it is on, or a USB 3 hub has more ports than its descriptor counts.
[[nodiscard]] bool resolveUsbLayout(const SimUsbLayout& layout, const std::vector<sim::BridgeConfig>& bridges,
                                    Topology* out, LayoutProblem* problem);

// The USB port path of every slot the topology places, by slot index, as
// Linux names USB devices: the controller's bus number (1 for the first
// controller), a '-', then the port on each hub from the root hub down,
// joined by '.' ("1-3.2": port 2 of the hub on port 3 of bus 1's root hub).
std::map<size_t, std::string> slotPortPaths(const Topology& topology);

}  // namespace platform
