/*
 * Builds a fixed tree of device nodes from the topology and the bench, then answers each query
 * with the nodes present at that moment. The constructor prepares hub ids and names, adds the
 * volume manager, and then adds each controller with everything plugged in below it. The node map
 * does not change after that: a node tied to a slot stays in it, and present() hides it while the
 * slot is away or, for a volume, while there is no volume. Queries by node id go through find()
 * and those by hub name through hubNamed(), which relies on hub names, hub ids and topology hubs
 * sharing one index.
 */
#include "sim_usb_tree.h"

#include <algorithm>

#include "bench_nodes.h"
#include "bench_restart.h"
#include "platform/win_error.h"

namespace platform {
namespace {

constexpr const char* kHubClass = "#{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
constexpr const char* kControllerClass = "#{3abf6f2d-71c4-462a-8a92-1e6861e6af27}";
constexpr const char* kVolumeManager = "ROOT\\VOLMGR\\0000";

// A hub's or controller's name as the system gives it: the instance id
// with '#' for '\' and the interface class.
std::string interfaceName(std::string nodeId, const char* classSuffix) {
  std::replace(nodeId.begin(), nodeId.end(), '\\', '#');
  return nodeId + classSuffix;
}

DeviceNode properties(std::string instanceId, std::string description, std::string hardwareId,
                      std::string service, std::string className) {
  return {std::move(instanceId), std::move(description), std::move(hardwareId), std::move(service),
          std::move(className)};
}

// "USB\VID_1A2B&PID_5530" of a USB id "1a2b:5530".
std::string hardwareIdOf(const std::string& usbId) {
  // Four digits, a separator and four digits make nine characters, which the substr calls below
  // rely on; an id of another length gets the all-zero ids.
  if (usbId.size() != 9) return "USB\\VID_0000&PID_0000";
  std::string upper = usbId;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
  return "USB\\VID_" + upper.substr(0, 4) + "&PID_" + upper.substr(5);
}

}  // namespace

SimUsbTree::SimUsbTree(const Topology& topology, Bench& bench) : topology_(topology), bench_(bench) {
  std::vector<bool> isRoot(topology_.hubs.size(), false);
  for (const TopologyController& c : topology_.controllers) isRoot[c.rootHub] = true;
  for (size_t h = 0; h < topology_.hubs.size(); ++h) {
    const std::string n = std::to_string(h + 1);
    // The number is the hub's index plus one, counted over root and other hubs together: a root
    // hub at index 0 ends in SIM1 and a plain hub at index 1 in SIMHUB2. All ids must exist before
    // the first plugNode() call, which looks them up by index.
    hubNodes_.push_back(isRoot[h] ? "USB\\ROOT_HUB30\\SIM" + n : "USB\\VID_0000&PID_0001\\SIMHUB" + n);
    hubNames_.push_back(interfaceName(hubNodes_.back(), kHubClass));
  }
  // Added before any slot because volumes hang under this node, not under their USB device.
  addNode(kVolumeManager, {properties(kVolumeManager, "Volume Manager", "ROOT\\VOLMGR", "volmgr", "System"),
                           "", {}, nullptr, Needs::Nothing});
  for (size_t c = 0; c < topology_.controllers.size(); ++c) {
    const std::string id = "PCI\\VEN_0000&DEV_0000\\SIMHC" + std::to_string(c + 1);
    controllerNodes_.push_back(id);
    addNode(id, {properties(id, topology_.controllers[c].description, "PCI\\VEN_0000&DEV_0000", "USBXHCI", "USB"),
                 "", {}, nullptr, Needs::Nothing});
    plugNode({Plug::Kind::Hub, topology_.controllers[c].rootHub}, id);
  }
}

void SimUsbTree::addNode(const std::string& id, Node node) {
  // A parent has to be added before its children: the assignment below replaces the whole node, so
  // adding the parent later would wipe the child ids already collected in it.
  if (!node.parent.empty()) nodes_[node.parent].children.push_back(id);
  nodes_[id] = std::move(node);
}

// Adds the node of what `plug` names (and everything below it) under
// `parent`; returns its id.
std::string SimUsbTree::plugNode(const Plug& plug, const std::string& parent) {
  switch (plug.kind) {
    case Plug::Kind::Hub: {
      // The reference survives the recursion because hubNodes_ no longer grows once plugNode() is
      // in use.
      const std::string& id = hubNodes_[plug.index];
      const TopologyHub& hub = topology_.hubs[plug.index];
      addNode(id, {properties(id, hub.description, "USB\\VID_0000&PID_0001", "USBHUB3", "USB"), parent, {}, nullptr,
                   Needs::Nothing});
      // Each plug adds exactly one direct child to the hub, in the order of hub.plugs;
      // portConnection() finds a port's node by that position.
      for (const auto& [port, inner] : hub.plugs) plugNode(inner, id);
      return id;
    }
    case Plug::Kind::Device: {
      const std::string id = "USB\\VID_0000&PID_0002\\SIMDEV" + std::to_string(plug.index + 1);
      addNode(id, {properties(id, topology_.devices[plug.index].description, "USB\\VID_0000&PID_0002", "", "USB"),
                   parent, {}, nullptr, Needs::Nothing});
      return id;
    }
    case Plug::Kind::Slot:
      addSlotNodes(*bench_.at(plug.index), parent);
      return usbDeviceNodeId(*bench_.at(plug.index));
  }
  return {};
}

// Nodes are created from what the configuration can present, not from what is there now, so a
// volume node exists even while the medium has no volume. Only the USB device node becomes a child
// of parent; disk and CD-ROM go under that node.
void SimUsbTree::addSlotNodes(BenchSlot& slot, const std::string& parent) {
  const sim::BridgeConfig& c = slot.bridge.config();
  const std::string usb = usbDeviceNodeId(slot);
  const bool bridge = c.vendorCommands;
  addNode(usb, {properties(usb, bridge ? "USB Attached SCSI (UAS) Mass Storage Device" : "USB Mass Storage Device",
                           hardwareIdOf(c.usbId), bridge ? "UASPStor" : "USBSTOR", "USB"),
                parent, {}, &slot, Needs::Slot});
  const std::string friendly = c.vendor + " " + c.product + " USB Device";
  if (c.presentsDisk) {
    const std::string disk = diskNodeId(slot);
    // The hardware id is the instance id without its last part: "A\B\C" gives "A\B".
    addNode(disk, {properties(disk, friendly, disk.substr(0, disk.rfind('\\')), "disk", "DiskDrive"), usb, {},
                   &slot, Needs::Slot});
    const std::string volume = volumeNodeId(slot);
    addNode(volume, {properties(volume, "Volume", "STORAGE\\Volume", "volume", "Volume"), kVolumeManager, {},
                     &slot, Needs::Volume});
  }
  if (c.presentsCdRom) {
    const std::string cdrom = cdromNodeId(slot);
    addNode(cdrom, {properties(cdrom, friendly, cdrom.substr(0, cdrom.rfind('\\')), "cdrom", "CDROM"), usb, {},
                    &slot, Needs::Slot});
  }
}

bool SimUsbTree::present(const Node& node) const {
  if (node.needs == Needs::Nothing) return true;
  // Callers must not hold this slot's mutex, as it would be locked twice. The answer can be
  // outdated as soon as the lock is released.
  std::lock_guard<std::mutex> lock(node.slot->mutex);
  return node.slot->present() && (node.needs == Needs::Slot || node.slot->hasVolume());
}

const SimUsbTree::Node* SimUsbTree::find(const std::string& nodeId) {
  bringBackReturned(bench_);
  const auto it = nodes_.find(nodeId);
  // An absent node looks the same to callers as an unknown id. The pointer stays usable after the
  // check because the map is left alone once the constructor is done.
  return it != nodes_.end() && present(it->second) ? &it->second : nullptr;
}

const TopologyHub* SimUsbTree::hubNamed(const std::string& hubName) const {
  const auto it = std::find(hubNames_.begin(), hubNames_.end(), hubName);
  return it == hubNames_.end() ? nullptr : &topology_.hubs[size_t(it - hubNames_.begin())];
}

std::vector<UsbHostController> SimUsbTree::hostControllers() {
  std::vector<UsbHostController> result;
  for (size_t c = 0; c < topology_.controllers.size(); ++c) {
    UsbHostController controller;
    controller.nodeId = controllerNodes_[c];
    controller.interfacePath = "\\\\?\\" + interfaceName(controllerNodes_[c], kControllerClass);
    // Only this path is lowercased. Hub names keep their case, since hubNamed() compares them
    // exactly.
    std::transform(controller.interfacePath.begin(), controller.interfacePath.end(), controller.interfacePath.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    controller.description = topology_.controllers[c].description;
    controller.rootHubName = hubNames_[topology_.controllers[c].rootHub];
    result.push_back(controller);
  }
  return result;
}

int32_t SimUsbTree::openHub(const std::string& hubName, UsbHubInfo* out) {
  const TopologyHub* hub = hubNamed(hubName);
  if (!hub) return kErrorFileNotFound;
  out->description = hub->description;
  out->portCount = hub->ports;
  // hubNamed() returns a pointer into topology_.hubs, so its distance from the start is the hub
  // index.
  out->nodeId = hubNodes_[size_t(hub - topology_.hubs.data())];
  return kErrorSuccess;
}

int32_t SimUsbTree::portConnection(const std::string& hubName, uint32_t port, UsbPortInfo* out) {
  const TopologyHub* hub = hubNamed(hubName);
  if (!hub) return kErrorFileNotFound;
  if (port < 1 || port > hub->ports) return kErrorInvalidParameter;
  *out = {};
  const auto plugged = hub->plugs.find(port);
  // An empty port is a success with *out at its defaults; errors are kept for unknown hubs and for
  // port numbers outside 1 to the hub's port count.
  if (plugged == hub->plugs.end()) return kErrorSuccess;
  const std::string& hubNode = hubNodes_[size_t(hub - topology_.hubs.data())];
  const Node& parentNode = nodes_.at(hubNode);
  const Plug& plug = plugged->second;
  // The n-th plugged port's node is the hub node's n-th child.
  const size_t index = size_t(std::distance(hub->plugs.begin(), plugged));
  // With plugs on ports 2 and 5 only, port 5 is the second plug and so child 1. The stored child
  // list also keeps absent nodes, so a slot that is away does not shift the positions.
  const std::string& nodeId = parentNode.children.at(index);
  bringBackReturned(bench_);
  if (!present(nodes_.at(nodeId))) return kErrorSuccess;  // away: nothing on the port
  out->connected = true;
  out->nodeId = nodeId;
  out->isHub = plug.kind == Plug::Kind::Hub;
  if (out->isHub) out->hubName = hubNames_[plug.index];
  return kErrorSuccess;
}

bool SimUsbTree::nodeProperties(const std::string& nodeId, DeviceNode* out) {
  const Node* node = find(nodeId);
  // A node without a description counts as having no properties, though children() and parent()
  // still work for it.
  if (!node || node->properties.description.empty()) return false;
  *out = node->properties;
  return true;
}

std::vector<std::string> SimUsbTree::children(const std::string& nodeId) {
  std::vector<std::string> result;
  const Node* node = find(nodeId);
  if (!node) return result;
  // Each child is checked on its own, as it can be gone while its parent remains: the volume
  // manager is always present, but its volumes come and go with their slots.
  for (const std::string& child : node->children)
    if (present(nodes_.at(child))) result.push_back(child);
  return result;
}

bool SimUsbTree::parent(const std::string& nodeId, std::string* parentId) {
  const Node* node = find(nodeId);
  // Controllers and the volume manager are the tops of the tree and have no parent, so they return
  // false just as an unknown id does.
  if (!node || node->parent.empty()) return false;
  *parentId = node->parent;
  return true;
}

}  // namespace platform
