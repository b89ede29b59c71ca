/*
 * Decides from the live state of sysfs and the mounts whether a disk may be formatted, and later
 * whether a new partition still belongs to that disk. The first check follows the request's path
 * to an SG index, its SCSI device folder and its block devices, then looks at holders, swap and
 * mounts. It hands the resolved device folder and block name on in FormatTarget, and the second
 * check compares the partition against them. Both stop at the first failed test with a code and a
 * message.
 */
#include "format_target.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

#include "block_devices.h"
#include "device_path.h"
#include "platform/win_error.h"
#include "sysfs_attribute.h"
#include "system_mounts.h"
#include "volume_facts.h"

namespace platform::linuxbackend {
namespace fs = std::filesystem;
namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool isBelow(const fs::path& path, const fs::path& ancestor) {
  // The added slash keeps "/x/1-1" from matching "/x/1-10", and a path is not below itself. An
  // empty ancestor must be ruled out first, or the prefix would be just "/" and match every
  // absolute path.
  return !ancestor.empty() && startsWith(path.string(), ancestor.string() + "/");
}

bool isOwnMount(const FormatSystem& system, const std::string& point) {
  if (startsWith(point, system.mountRoot + "/")) return true;
  for (const std::string& root : system.removableRoots) {
    // No slash is added here, so each removable root has to end in one, as "/media/" does;
    // "/media" would also match "/media2/x".
    if (startsWith(point, root)) return true;
  }
  return false;
}

// The bridge's USB node with links resolved; empty when the request names none.
fs::path bridgeNode(const DiskFormatRequest& request) {
  if (request.usbNodeId.empty()) return {};
  std::error_code ec;
  const fs::path node = fs::canonical(request.usbNodeId, ec);
  // A node that can't be resolved gives an empty path, which isBelow() turns down, so a missing
  // bridge leads to refusal.
  return ec ? fs::path() : node;
}

// "dm-0 (device mapper vg0-home)", "md0 (RAID raid1)", or the bare name.
std::string holderName(const BlockDevice& holder) {
  if (const auto dm = readAttribute(holder.folder + "/dm/name"); dm && !dm->empty()) {
    return holder.name + " (device mapper " + *dm + ")";
  }
  std::error_code ec;
  if (fs::is_directory(holder.folder + "/md", ec)) {
    const auto level = readAttribute(holder.folder + "/md/level");
    return holder.name + " (RAID" + (level && !level->empty() ? " " + *level : std::string()) + ")";
  }
  return holder.name;
}

// What the machine does with block device `name`: " mounted at /home",
// " used as swap", or nothing.
std::string usesOf(const FormatSystem& system, const std::vector<MountedFileSystem>& inUse,
                   const std::string& name) {
  std::string text;
  for (const MountedFileSystem& use : inUse) {
    if (use.device != system.paths.dev + "/" + name) continue;
    text += use.mountPoint == "[SWAP]" ? " used as swap" : " mounted at " + use.mountPoint;
  }
  return text;
}

}  // namespace

// FormatRun::format() calls this before unmounting and again right before wiping, so it must read
// everything afresh and keep nothing between calls.
int32_t checkFormatTarget(const FormatSystem& system, const DiskFormatRequest& request, FormatTarget* target,
                          std::string* error) {
  const std::string& path = request.devicePath;
  auto refuse = [&](int32_t code, const std::string& why) {
    *error = path + ": " + why;
    return code;
  };
  const auto sg = sgIndexOfWindowsName(path);
  if (!sg) return refuse(kErrorInvalidParameter, "not a disk the program knows");
  Sysfs sysfs(system.paths.sys);
  if (sysfs.scsiType(*sg) != kScsiTypeDisk) return refuse(kErrorInvalidParameter, "not a disk");
  if (!sysfs.isUsb(*sg)) return refuse(kErrorAccessDenied, "not a USB disk; refusing to format it");

  std::error_code ec;
  // Links are resolved here and in bridgeNode() because isBelow() compares plain text; /sys/class
  // paths would not show the USB port above the disk.
  const fs::path device = fs::canonical(system.paths.sys + "/class/scsi_generic/sg" + std::to_string(*sg) + "/device", ec);
  if (ec) return refuse(kErrorFileNotFound, "the disk is gone");
  if (!isBelow(device, bridgeNode(request))) {
    return refuse(kErrorAccessDenied, "the disk is not below this bridge; refusing to format it");
  }

  // The whole disk: exactly one block device below the SCSI device.
  std::vector<fs::path> blockFolders;
  for (fs::directory_iterator it(device / "block", ec), end; !ec && it != end; it.increment(ec)) {
    blockFolders.push_back(it->path());
  }
  // A failed directory read ends the loop early and is caught here too, unless one entry was
  // already found.
  if (blockFolders.size() != 1) return refuse(kErrorNotReady, "the disk has no block device");
  if (fs::exists(blockFolders.front() / "partition")) return refuse(kErrorInvalidParameter, "not a whole disk");
  // The disk followed by its partitions.
  const BlockDevices blocks(system.paths.sys);
  const std::vector<BlockDevice> own = blocks.ofGenericNode(*sg);
  if (own.empty()) return refuse(kErrorNotReady, "the disk has no block device");

  // Mounts and swap space of the disk, its partitions and the devices built on them.
  const std::vector<MountedFileSystem> inUse = fileSystemsInUse(system.paths, *sg);
  // Holders are checked before mounts, since inUse also lists what is mounted on them. With "dm-0"
  // on "sdb1" the text reads "sdb1 is in use by dm-0 (device mapper vg0-home) mounted at /home".
  // One holder is enough to refuse, whether mounted or not.
  for (const BlockDevice& part : own) {
    std::string held;
    for (const BlockDevice& holder : blocks.holders(part)) {
      held += (held.empty() ? "" : ", ") + holderName(holder) + usesOf(system, inUse, holder.name);
    }
    if (!held.empty()) return refuse(kErrorBusy, part.name + " is in use by " + held + "; refusing to format it");
  }

  // Filled locally and copied out only at the end, so a refusal leaves *target as it was.
  FormatTarget found;
  found.blockName = own.front().name;
  found.diskNode = system.paths.dev + "/" + found.blockName;
  found.scsiDevice = device.string();
  // Swap and system mount points are tested before isOwnMount(), so they are refused with
  // kErrorAccessDenied whatever the configured roots are. Only mounts that pass all three tests
  // reach ownMounts, which the formatter unmounts.
  for (const MountedFileSystem& use : inUse) {  // no holders: these are the disk's own devices
    const std::string name = fs::path(use.device).filename().string();
    if (use.mountPoint == "[SWAP]") {
      return refuse(kErrorAccessDenied, name + " holds swap space of this machine; refusing to format it");
    }
    if (isSystemMountPoint(use.mountPoint)) {
      return refuse(kErrorAccessDenied, name + " holds " + use.mountPoint + " of this machine; refusing to format it");
    }
    if (!isOwnMount(system, use.mountPoint)) {
      return refuse(kErrorBusy, name + " is mounted at " + use.mountPoint + "; refusing to format it");
    }
    found.ownMounts.push_back(use);
  }
  *target = found;
  return 0;
}

int32_t checkPartitionOfTarget(const FormatSystem& system, const DiskFormatRequest& request,
                               const FormatTarget& target, const std::string& partitionName, std::string* error) {
  auto refuse = [&](int32_t code, const std::string& why) {
    *error = request.devicePath + ": " + why;
    return code;
  };
  std::error_code ec;
  const fs::path partition = fs::canonical(system.paths.sys + "/class/block/" + partitionName, ec);
  // Only a partition's sysfs folder has a "partition" entry, so the name of a whole disk fails
  // here as well.
  if (ec || !fs::exists(partition / "partition", ec)) {
    return refuse(kErrorNotReady, "the new partition " + partitionName + " did not appear");
  }
  // The resolved folder of a partition lies inside its disk's folder, as in ".../block/sdb/sdb1",
  // so the parent is the disk and its "device" link leads to the SCSI device.
  const fs::path disk = partition.parent_path();
  const fs::path device = fs::canonical(disk / "device", ec);
  // The disk's name is compared as well as its device folder, because the formatter builds the
  // partition's name and node from target.blockName. The bridge is resolved again, so one that has
  // left by now also leads to refusal.
  if (ec || device.string() != target.scsiDevice || disk.filename() != target.blockName ||
      !isBelow(device, bridgeNode(request))) {
    return refuse(kErrorAccessDenied, partitionName + " now belongs to another device (" +
                                          (ec ? std::string("none") : device.string()) +
                                          "); refusing to make a file system on it");
  }
  // The node the file system tool opens is that very partition.
  const std::string node = system.paths.dev + "/" + partitionName;
  // The kernel's number for the partition, such as "8:17", must equal the major and minor number
  // of the block node in the device folder. A number that can't be read counts as a mismatch.
  const auto number = readAttribute((partition / "dev").string());
  struct stat st {};
  if (::stat(node.c_str(), &st) == 0 && S_ISBLK(st.st_mode) &&
      (!number || *number != std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)))) {
    return refuse(kErrorAccessDenied, node + " is not the new partition; refusing to make a file system on it");
  }
  return 0;
}

}  // namespace platform::linuxbackend
