/*
 * Builds the list of mounted volumes by walking from each SCSI generic node to its block devices
 * and matching those against the mount table by device number. Nodes whose SCSI type has no device
 * type, and block devices without a mount, are left out.
 */
#include "volume_table.h"

#include <algorithm>

#include "device_path.h"
#include "sysfs_tree.h"

namespace platform::linuxbackend {
namespace {

// The mount that shows the device: the first one of its whole file system,
// else its first one.
const MountEntry* mountOf(const BlockDevice& device, const std::vector<MountEntry>& mounts) {
  const MountEntry* first = nullptr;
  for (const MountEntry& mount : mounts) {
    if (mount.major != device.major || mount.minor != device.minor) continue;
    if (mount.root == "/") return &mount;
    // Kept in case no whole mount follows. With root "/sub" mounted at /a and root "/" at /b, the
    // result is /b; without the second it is /a.
    if (!first) first = &mount;
  }
  return first;
}

}  // namespace

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::vector<Volume> listVolumes(const LinuxPaths& paths) {
  return listVolumes(paths, readMountTable(paths.mountTable));
}

std::vector<Volume> listVolumes(const LinuxPaths& paths, const std::vector<MountEntry>& mounts) {
  std::vector<Volume> volumes;
  // Without mounts no device can match, so the sysfs scan is skipped.
  if (mounts.empty()) return volumes;
  const BlockDevices blocks(paths.sys);
  const SysfsTree tree(paths.sys);
  for (const ScsiGenericNode& node : Sysfs(paths.sys).scsiGenericNodes()) {
    const auto type = deviceTypeOfScsiType(node.scsiType);
    if (!type) continue;
    for (const BlockDevice& block : blocks.ofGenericNode(node.index)) {
      const MountEntry* mount = mountOf(block, mounts);
      if (!mount) continue;
      Volume volume;
      volume.path = paths.dev + "/" + lowerCase(block.name);
      volume.block = block;
      volume.deviceType = *type;
      volume.deviceNumber = node.index;
      // A device without a sysfs node is still listed, with an empty id.
      volume.nodeId = tree.nodeOf(block.folder).value_or("");
      volume.mount = *mount;
      volumes.push_back(std::move(volume));
    }
  }
  return volumes;
}

}  // namespace platform::linuxbackend
