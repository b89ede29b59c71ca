/*
 * Turns the bench's USB layout, which refers to things by name, into a topology that refers to
 * them by index, and works out which shared links each slot's data crosses. Resolver does this in
 * passes that build on each other: names, root hubs, ports, then the checks, then link rates and
 * paths. The first problem found stops it and is reported with the layout key it belongs to. An
 * empty layout skips all this for a single root hub. slotPortPaths() later walks a finished
 * topology downwards to name each slot's port.
 */
#include "usb_topology.h"

namespace platform {
namespace {

constexpr const char* kDefaultRootHub = "USB Root Hub (USB 3.0)";

// A name a port can refer to, and where its definition lives.
struct Named {
  Plug plug;
  bool ambiguous = false;  // two bridges carry the name
};

class Resolver {
 public:
  Resolver(const SimUsbLayout& layout, const std::vector<sim::BridgeConfig>& bridges, Topology* out,
           LayoutProblem* problem)
      : layout_(layout), bridges_(bridges), out_(out), problem_(problem) {}

  // The order matters. Root hubs are placed before ports so that a port cannot take one as well;
  // noLoops() reads the parents connectPorts() sets; links() climbs those parents without a bound
  // and looks up a controller at the top, which works only once loops and unplaced hubs are ruled
  // out.
  bool run() {
    return nameEverything() && placeRootHubs() && connectPorts() && noLoops() && everythingPlaced() && links();
  }

 private:
  bool fail(const std::string& key, const std::string& problem) {
    *problem_ = {key, problem};
    return false;
  }

  static std::string hubKey(size_t i) { return "usb.hubs[" + std::to_string(i) + "]"; }
  static std::string deviceKey(size_t i) { return "usb.devices[" + std::to_string(i) + "]"; }

  // Ids of hubs and devices must be unique, also against the bridge names entered before them.
  bool define(const std::string& id, const std::string& key, Plug plug) {
    if (id.empty()) return fail(key + ".id", "missing");
    if (names_.count(id)) return fail(key + ".id", "\"" + id + "\" names something else already");
    names_[id] = {plug, false};
    return true;
  }

  // Only bridges are in names_ during the first loop, so a name found there belongs to another
  // bridge. That is no error yet: connectPorts() rejects the name when a port refers to it.
  bool nameEverything() {
    for (size_t i = 0; i < bridges_.size(); ++i) {
      const std::string& name = bridges_[i].name;
      if (name.empty()) continue;
      const auto it = names_.find(name);
      if (it != names_.end()) it->second.ambiguous = true;
      else names_[name] = {{Plug::Kind::Slot, i}, false};
    }
    for (size_t i = 0; i < layout_.hubs.size(); ++i) {
      if (!define(layout_.hubs[i].id, hubKey(i), {Plug::Kind::Hub, i})) return false;
      out_->hubs.push_back({layout_.hubs[i].description, layout_.hubs[i].ports, {}});
    }
    // Plain disks take the slots after the bridges. With two bridges and the devices keyboard,
    // disk, disk, the disks become slots 2 and 3, while the keyboard keeps its device index 0.
    size_t nextDisk = bridges_.size();
    for (size_t i = 0; i < layout_.devices.size(); ++i) {
      const SimUsbDevice& device = layout_.devices[i];
      const Plug plug = device.disk ? Plug{Plug::Kind::Slot, nextDisk++} : Plug{Plug::Kind::Device, i};
      if (!define(device.id, deviceKey(i), plug)) return false;
      out_->devices.push_back(device);
    }
    return true;
  }

  // Marks `plug` as placed at `key`; false when it already is.
  bool place(const Plug& plug, const std::string& name, const std::string& key) {
    // The kind is part of the key because each kind counts from 0: hub 0 and slot 0 are different
    // things.
    const auto where = placedAt_.find({plug.kind, plug.index});
    if (where != placedAt_.end()) return fail(key, "\"" + name + "\" is already on " + where->second);
    placedAt_[{plug.kind, plug.index}] = key;
    return true;
  }

  bool placeRootHubs() {
    for (size_t i = 0; i < layout_.controllers.size(); ++i) {
      const std::string key = "usb.controllers[" + std::to_string(i) + "].root_hub";
      const std::string& id = layout_.controllers[i].rootHub;
      const auto it = names_.find(id);
      if (it == names_.end() || it->second.plug.kind != Plug::Kind::Hub)
        return fail(key, id.empty() ? "missing" : "no hub named \"" + id + "\"");
      if (!place(it->second.plug, id, key)) return false;
      out_->controllers.push_back({layout_.controllers[i].description, it->second.plug.index});
    }
    return true;
  }

  bool connectPorts() {
    // SIZE_MAX means on no hub. Since place() lets a hub be plugged in once, a single parent per
    // hub is enough.
    parent_.assign(layout_.hubs.size(), SIZE_MAX);
    for (size_t h = 0; h < layout_.hubs.size(); ++h) {
      const SimUsbHub& hub = layout_.hubs[h];
      for (const auto& [port, id] : hub.connect) {
        const std::string key = hubKey(h) + ".connect." + std::to_string(port);
        if (port < 1 || port > hub.ports)
          return fail(key, "port " + std::to_string(port) + " is beyond the " + std::to_string(hub.ports) +
                               " ports of hub \"" + hub.id + "\"");
        const auto it = names_.find(id);
        if (it == names_.end()) return fail(key, "no hub, device or bridge named \"" + id + "\"");
        if (it->second.ambiguous) return fail(key, "more than one bridge is named \"" + id + "\"");
        if (!place(it->second.plug, id, key)) return false;
        if (it->second.plug.kind == Plug::Kind::Hub) parent_[it->second.plug.index] = h;
        out_->hubs[h].plugs[port] = it->second.plug;
      }
    }
    return true;
  }

  // Climbs from each hub and fails when it comes back to itself. With A on B and B on A, the climb
  // from A gives "A -> B -> A". The limit of n steps ends a climb that enters a loop h is not part
  // of; that loop is reported when h is one of its members.
  bool noLoops() {
    const size_t n = layout_.hubs.size();
    for (size_t h = 0; h < n; ++h) {
      std::string chain = layout_.hubs[h].id;
      size_t at = parent_[h];
      for (size_t steps = 0; at != SIZE_MAX && steps < n; ++steps, at = parent_[at]) {
        chain = layout_.hubs[at].id + " -> " + chain;
        if (at == h) return fail(placedAt_[{Plug::Kind::Hub, h}], "hub loop: " + chain);
      }
    }
    return true;
  }

  bool everythingPlaced() {
    for (size_t i = 0; i < layout_.hubs.size(); ++i)
      if (!placedAt_.count({Plug::Kind::Hub, i}))
        return fail(hubKey(i), "on no port and the root hub of no controller");
    for (size_t i = 0; i < layout_.devices.size(); ++i) {
      // Looked up by id because a plain disk was placed as a slot, not as a device.
      const Plug plug = names_[layout_.devices[i].id].plug;
      if (!placedAt_.count({plug.kind, plug.index})) return fail(deviceKey(i), "on no port");
    }
    for (size_t i = 0; i < bridges_.size(); ++i)
      if (!placedAt_.count({Plug::Kind::Slot, i}))
        return fail("bridges[" + std::to_string(i) + "]", "on no port of a hub in usb.hubs");
    return true;
  }

  // The shared links: checked against what they are on, then every slot's
  // path up to its controller.
  bool links() {
    const size_t hubs = layout_.hubs.size();
    std::vector<size_t> controllerOf(hubs, SIZE_MAX);
    for (size_t c = 0; c < out_->controllers.size(); ++c) controllerOf[out_->controllers[c].rootHub] = c;
    // Hub links come first, then controller links: with 3 hubs and 2 controllers, link 4 is the
    // second controller's. A rate of 0 means no limit.
    out_->linkBytesPerSecond.assign(hubs + out_->controllers.size(), 0);
    for (size_t c = 0; c < out_->controllers.size(); ++c)
      out_->linkBytesPerSecond[hubs + c] = usbLinkBytesPerSecond(layout_.controllers[c].link);
    for (size_t h = 0; h < hubs; ++h) {
      const SimUsbHub& hub = layout_.hubs[h];
      const uint64_t rate = usbLinkBytesPerSecond(hub.link);
      out_->linkBytesPerSecond[h] = rate;
      if (rate > usbLinkBytesPerSecond("usb2") && hub.ports > kMaxUsb3HubPorts)
        return fail(hubKey(h) + ".ports", std::to_string(hub.ports) + " ports, more than the " +
                                             std::to_string(kMaxUsb3HubPorts) + " a USB 3 hub's descriptor counts");
      const bool onHub = parent_[h] != SIZE_MAX;
      // A hub without a parent is a root hub here, so controllerOf[h] is set; for other hubs it is
      // SIZE_MAX and must not be used as an index.
      const std::string upLink = onHub ? layout_.hubs[parent_[h]].link : layout_.controllers[controllerOf[h]].link;
      const uint64_t upRate = usbLinkBytesPerSecond(upLink);
      // A "usb3" hub on a "usb2" hub fails, 350000000 against 35000000. A side without a rate is
      // not compared.
      if (rate != 0 && upRate != 0 && rate > upRate) {
        const std::string above = onHub ? "hub \"" + layout_.hubs[parent_[h]].id + "\""
                                        : "its controller usb.controllers[" + std::to_string(controllerOf[h]) + "]";
        return fail(hubKey(h) + ".link", "\"" + hub.link + "\" is faster than the \"" + upLink + "\" link of " + above);
      }
    }
    out_->slotLinks.assign(bridges_.size() + countDisks(), {});
    for (size_t h = 0; h < hubs; ++h) {
      for (const auto& [port, plug] : out_->hubs[h].plugs) {
        if (plug.kind != Plug::Kind::Slot) continue;
        std::vector<size_t>& path = out_->slotLinks[plug.index];
        // The path runs from the slot's own hub upwards. A slot on hub 1, itself on root hub 0 of
        // the only controller, gets links 1, 0, 2 when all three have a rate; a link without one
        // is left out. The loop stops at the root hub, which is why that link is added after it.
        size_t at = h;
        for (; parent_[at] != SIZE_MAX; at = parent_[at])
          if (out_->linkBytesPerSecond[at] != 0) path.push_back(at);
        if (out_->linkBytesPerSecond[at] != 0) path.push_back(at);
        if (out_->linkBytesPerSecond[hubs + controllerOf[at]] != 0) path.push_back(hubs + controllerOf[at]);
      }
    }
    return true;
  }

  size_t countDisks() const {
    size_t n = 0;
    for (const SimUsbDevice& d : layout_.devices) n += d.disk ? 1 : 0;
    return n;
  }

  static constexpr uint32_t kMaxUsb3HubPorts = 15;

  const SimUsbLayout& layout_;
  const std::vector<sim::BridgeConfig>& bridges_;
  Topology* out_;
  LayoutProblem* problem_;
  std::map<std::string, Named> names_;
  std::map<std::pair<Plug::Kind, size_t>, std::string> placedAt_;  // where each thing is plugged
  std::vector<size_t> parent_;                                     // hub index -> hub it is on
};

Topology defaultTopology(size_t bridgeCount) {
  Topology topology;
  topology.controllers.push_back({SimUsbController{}.description, 0});
  // At least one port, even on a bench without bridges. Ports count from 1, so bridge i sits on
  // port i + 1.
  TopologyHub root{kDefaultRootHub, uint32_t(std::max<size_t>(bridgeCount, 1)), {}};
  for (size_t i = 0; i < bridgeCount; ++i) root.plugs[uint32_t(i + 1)] = {Plug::Kind::Slot, i};
  topology.hubs.push_back(root);
  // One hub link and one controller link, both without a limit, so the slots' link lists stay
  // empty.
  topology.linkBytesPerSecond.assign(2, 0);
  topology.slotLinks.assign(bridgeCount, {});
  return topology;
}

}  // namespace

bool resolveUsbLayout(const SimUsbLayout& layout, const std::vector<sim::BridgeConfig>& bridges,
                      Topology* out, LayoutProblem* problem) {
  if (layout.empty()) {
    *out = defaultTopology(bridges.size());
    return true;
  }
  // Built aside, so *out is untouched when the layout is rejected.
  Topology topology;
  if (!Resolver(layout, bridges, &topology, problem).run()) return false;
  *out = std::move(topology);
  return true;
}

// Any other name gives 0, which links() takes as no limit. links() also compares these rates to
// tell which link is faster, so a faster link needs the larger number.
uint64_t usbLinkBytesPerSecond(const std::string& link) {
  if (link == "usb2") return 35000000;     // 480 Mbit/s high speed, mass storage in practice
  if (link == "usb3") return 350000000;    // 5 Gbit/s SuperSpeed
  if (link == "usb3.1") return 700000000;  // 10 Gbit/s SuperSpeed+
  if (link == "usb3.2") return 1400000000; // 20 Gbit/s, two lanes
  return 0;
}

sim::BridgeConfig plainUsbDisk(const std::string& vendor, const std::string& product) {
  sim::BridgeConfig config;
  config.name = product;
  config.vendor = vendor;
  config.product = product;
  config.productRevision = "8.07";  // no revision of the family
  config.usbId = "abcd:1234";
  config.vendorCommands = false;
  return config;
}

namespace {

// `hubDepth` bounds the walk: a resolved topology has no loops, but a
// path never grows without end.
void addPortPaths(const Topology& topology, size_t hub, const std::string& path, int hubDepth,
                  std::map<size_t, std::string>* out) {
  // The root hub is depth 0, so slots on hubs more than eight levels below it get no path.
  if (hubDepth > 8) return;
  for (const auto& [port, plug] : topology.hubs[hub].plugs) {
    const std::string here = path + std::to_string(port);
    if (plug.kind == Plug::Kind::Slot) (*out)[plug.index] = here;
    if (plug.kind == Plug::Kind::Hub) addPortPaths(topology, plug.index, here + ".", hubDepth + 1, out);
  }
}

}  // namespace

// On the second controller the walk starts with "2-"; a hub on port 4 passes on "2-4.", and a slot
// on its port 1 becomes "2-4.1". Devices that are not disks get no entry.
std::map<size_t, std::string> slotPortPaths(const Topology& topology) {
  std::map<size_t, std::string> paths;
  for (size_t bus = 0; bus < topology.controllers.size(); ++bus)
    addPortPaths(topology, topology.controllers[bus].rootHub, std::to_string(bus + 1) + "-", 0, &paths);
  return paths;
}

}  // namespace platform
