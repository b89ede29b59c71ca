// The disk or CD-ROM that belongs to a USB device node.
#include <algorithm>
#include <set>

#include "platform/host.h"
#include "qtbridge/enum_usb_common.h"

namespace {

// Each node contributes its first child and that child's next sibling,
// collected the same way below them.
void collectDescendants(platform::UsbTree& tree, const std::string& node, std::set<std::string>* out,
                        int depth) {
  if (depth > 16) return;  // a malformed tree never recurses for ever
  const std::vector<std::string> children = tree.children(node);
  for (size_t i = 0; i < children.size() && i < 2; ++i) {
    if (!out->insert(children[i]).second) continue;
    collectDescendants(tree, children[i], out, depth + 1);
  }
}

}  // namespace

bool findDiskPath(const std::string& usbNodeId, std::string* path) {
  platform::Host& host = platform::host();
  std::set<std::string> descendants;
  collectDescendants(host.usbTree(), usbNodeId, &descendants, 0);
  descendants.erase(usbNodeId);
  if (descendants.empty()) return false;

  const auto disks = host.storage().presentOf(platform::kInterfaceDisk);
  const auto cdroms = host.storage().presentOf(platform::kInterfaceCdRom);
  // Nodes with interfaces in the system's order; a node's disk interface
  // is taken before its CD-ROM interface.
  std::vector<std::string> nodes;
  for (const auto* group : {&disks, &cdroms})
    for (const platform::StorageInterface& iface : *group)
      if (std::find(nodes.begin(), nodes.end(), iface.nodeId) == nodes.end()) nodes.push_back(iface.nodeId);

  bool found = false;
  for (const std::string& node : nodes) {
    if (!descendants.count(node)) continue;
    const platform::StorageInterface* chosen = nullptr;
    for (const auto* group : {&disks, &cdroms}) {
      for (const platform::StorageInterface& iface : *group)
        if (!chosen && iface.nodeId == node) chosen = &iface;
    }
    if (!chosen) continue;
    const std::string formatted = devicePathOf(chosen->deviceType, chosen->deviceNumber);
    if (formatted.empty()) continue;
    *path = formatted;  // the last one found is kept
    found = true;
  }
  return found;
}

std::string bridgeDiskPath(const Dlist::DEVICE_INF& dev) {
  const std::string path = dev.userDataString(Dlist::KEY_DEVICE_PATH);
  uint32_t type = 0;
  if (parseDeviceNumber(path, &type) < 0 || type == FILE_DEVICE_DISK) return path;
  // A CD-ROM: the disk that hangs from the same node.
  const std::string parent = dev.userDataString(Dlist::KEY_PARENT_INSTANCE_ID);
  if (parent.empty()) return path;
  platform::Host& host = platform::host();
  for (const platform::StorageInterface& disk : host.storage().presentOf(platform::kInterfaceDisk)) {
    std::string diskParent;
    if (host.usbTree().parent(disk.nodeId, &diskParent) && diskParent == parent)
      return devicePathOf(disk.deviceType, disk.deviceNumber);
  }
  return path;
}
