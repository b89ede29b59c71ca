// The device nodes: each plugged bridge's generic and block nodes belong
// to the operators' group with read and write for it; no other disk's do.
#include <sys/stat.h>

#include <algorithm>

#include "platform/station_devices.h"
#include "station/station_check.h"

namespace station {
namespace {

// Both bits are needed for a bridge: 0660 passes, 0640 does not.
constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;

// Swaps the machine's device folder for /dev, so that messages and fix commands name the real
// node: with dev "/tmp/t/dev", "/tmp/t/dev/sg2" becomes "/dev/sg2". `node` must begin with that
// folder.
std::string systemPath(const CheckInputs& in, const std::string& node) {
  const std::string dev = in.paths.machine.dev;
  return "/dev" + node.substr(dev.size());
}

}  // namespace

// Sorts each storage node into bridge or other by its USB id. A bridge's node gives a finding
// whether it is open to the group or not; another disk's node gives one only when the group can
// reach it.
std::vector<Finding> checkDeviceNodes(const CheckInputs& in) {
  std::vector<Finding> found;
  GroupEntry group;
  if (!findGroup(in.paths.groupFile(), in.settings.group, &group)) return found;  // reported with the account
  const std::vector<std::string>& ids = in.settings.usbIds;
  // Reloading alone leaves existing nodes as they are; the change events make udev run the new
  // rules on them. The two subsystems are those of the generic and the block nodes.
  const std::string trigger =
      "sudo udevadm control --reload-rules && sudo udevadm trigger --action=change "
      "--subsystem-match=scsi_generic --subsystem-match=block";
  int bridgeNodes = 0, otherNodes = 0;
  for (const platform::StorageNode& node : platform::storageNodes(in.paths.machine)) {
    const bool bridge = node.usb && std::count(ids.begin(), ids.end(), node.usbId) > 0;
    const std::string shown = systemPath(in, node.node);
    struct stat info;
    if (::stat(node.node.c_str(), &info) != 0) {
      if (bridge) found.push_back({false, "bridge node " + shown + " is missing", trigger});
      // A node that is gone and belongs to no bridge exposes nothing, so it is passed over.
      continue;
    }
    const bool open = info.st_gid == group.gid && (info.st_mode & kGroupReadWrite) == kGroupReadWrite;
    if (bridge) {
      ++bridgeNodes;
      if (open) {
        found.push_back({true, "bridge node " + shown + " (" + node.usbId + ") is open to group " + group.name, {}});
      } else {
        found.push_back({false, "bridge node " + shown + " (" + node.usbId + ") is not read-write for group " +
                                    group.name, trigger});
      }
    } else if (info.st_gid == group.gid && (info.st_mode & (S_IRGRP | S_IWGRP))) {
      // Stricter than for a bridge: either bit is enough to report, since a group that can just
      // read another disk already has too much access.
      ++otherNodes;
      const std::string what = node.usb ? "USB id " + (node.usbId.empty() ? "unknown" : node.usbId) : "not a bridge";
      found.push_back({false, shown + " (" + what + ") is open to group " + group.name + " but is no bridge",
                       "sudo chgrp disk " + shown + ", and remove the rule that gave it to the group"});
    }
  }
  // An unplugged bridge is no fault of the set-up, so this counts as OK and does not make allOk
  // fail.
  if (bridgeNodes == 0)
    found.push_back({true, "no bridge plugged in now (its nodes are checked when one is)", {}});
  if (otherNodes == 0) found.push_back({true, "no other disk is open to group " + group.name, {}});
  return found;
}

}  // namespace station
