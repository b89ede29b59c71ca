/*
 * Joins the mount table, sysfs and the udev database to describe mounted file systems.
 * readVolumeFacts() goes from a mount point to its block device and then to udev's properties,
 * while fileSystemsInUse() goes the other way, from a disk to whatever is mounted or swapped on
 * it. Both read the system afresh on each call and keep no state.
 */
#include "volume_facts.h"

#include <fstream>
#include <sstream>

#include "block_devices.h"
#include "file_system_names.h"
#include "mount_table.h"
#include "platform/win_error.h"
#include "udev_database.h"

namespace platform::linuxbackend {
namespace {

std::string property(const UdevProperties& properties, const std::string& key) {
  const auto it = properties.find(key);
  return it == properties.end() ? std::string() : it->second;
}

// The udev entry id of a block device, built from its numbers: major 8, minor 17 gives "b8:17".
std::string blockId(const BlockDevice& device) {
  return "b" + std::to_string(device.major) + ":" + std::to_string(device.minor);
}

// The partition style of the disk holding `device`; empty when udev has
// not told.
std::string partitionStyle(const LinuxPaths& paths, const BlockDevices& blocks, const BlockDevice& device) {
  // The disk's own table type comes first; the partition's entry scheme is only the fallback for
  // when the disk is not found or its type yields no name.
  const auto disk = blocks.diskOf(device);
  if (disk) {
    const std::string style =
        partitionStyleName(property(udevProperties(paths.udevData, blockId(*disk)), "ID_PART_TABLE_TYPE"));
    if (!style.empty()) return style;
  }
  const UdevProperties own = udevProperties(paths.udevData, blockId(device));
  // A whole device that udev found a file system on has no partition table.
  if (device.partition == 0) return own.count("ID_FS_TYPE") ? "RAW" : "";
  return partitionStyleName(property(own, "ID_PART_ENTRY_SCHEME"));
}

}  // namespace

int32_t readVolumeFacts(const LinuxPaths& paths, const std::string& mountPoint, VolumeInfo* out) {
  const MountEntry* found = nullptr;
  const std::vector<MountEntry> mounts = readMountTable(paths.mountTable);
  for (const MountEntry& mount : mounts) {
    if (mount.mountPoint == mountPoint) found = &mount;  // a later mount hides an earlier one
  }
  if (!found) return kErrorPathNotFound;
  *out = VolumeInfo{};
  out->readOnly = found->readOnly;
  // The mount table's type is a first answer that stands if udev has no ID_FS_TYPE for the device.
  out->fileSystem = fileSystemName(found->fileSystem, "");
  const BlockDevices blocks(paths.sys);
  const auto device = blocks.byNumber(found->major, found->minor);
  if (!device) return kErrorSuccess;  // not a block device: only the mount table knows it
  // Either source is enough: a writable mount on a write-protected device still counts as
  // read-only.
  out->readOnly = out->readOnly || blocks.readOnly(*device);
  const UdevProperties properties = udevProperties(paths.udevData, blockId(*device));
  const std::string type = property(properties, "ID_FS_TYPE");
  if (!type.empty()) out->fileSystem = fileSystemName(type, property(properties, "ID_FS_VERSION"));
  const std::string encoded = property(properties, "ID_FS_LABEL_ENC");
  // The encoded label is preferred and needs its escapes undone; the plain one is taken as it
  // stands.
  out->label = encoded.empty() ? property(properties, "ID_FS_LABEL") : decodeUdevEscapes(encoded);
  out->partitionStyle = partitionStyle(paths, blocks, *device);
  return kErrorSuccess;
}

std::vector<MountedFileSystem> fileSystemsInUse(const LinuxPaths& paths, uint32_t sgIndex) {
  const BlockDevices blocks(paths.sys);
  std::vector<BlockDevice> devices = blocks.ofGenericNode(sgIndex);
  // Fixed before the loop because the loop appends to the same vector. Only the disk and its
  // partitions are asked for holders, not the holders added here. Indexing stays valid when
  // push_back moves the elements, which an iterator would not.
  const size_t own = devices.size();
  for (size_t i = 0; i < own; ++i) {
    for (const BlockDevice& holder : blocks.holders(devices[i])) devices.push_back(holder);
  }
  std::vector<MountedFileSystem> found;
  const std::vector<MountEntry> mounts = readMountTable(paths.mountTable);
  const std::vector<std::string> swaps = readSwaps(paths.swaps);
  for (const BlockDevice& device : devices) {
    const std::string node = paths.dev + "/" + device.name;
    // Each matching mount gives its own entry, so a file system mounted in two places is listed
    // twice.
    for (const MountEntry& mount : mounts) {
      // A btrfs mount shows an anonymous device number; its source names the device.
      if ((mount.major == device.major && mount.minor == device.minor) || mount.source == node)
        found.push_back({node, mount.mountPoint, fileSystemName(mount.fileSystem, "")});
    }
    for (const std::string& swap : swaps) {
      if (swap == node) found.push_back({node, "[SWAP]", "swap"});
    }
  }
  return found;
}

}  // namespace platform::linuxbackend
