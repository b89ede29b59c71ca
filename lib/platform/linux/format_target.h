// The safety checks before a disk is formatted: only a whole USB disk
// below the given bridge, with nothing of this machine on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/disk_format.h"
#include "platform/storage_interfaces.h"
#include "process_capabilities.h"
#include "sysfs.h"

namespace platform::linuxbackend {

// Where the formatter reads the machine's facts, finds its tools and
// mounts volumes. Tests point all of them into a folder of their own.
struct FormatTools {
  std::string wipefs = "/usr/sbin/wipefs";
  std::string sfdisk = "/usr/sbin/sfdisk";
  std::string blockdev = "/usr/sbin/blockdev";
  std::string udevadm = "/usr/bin/udevadm";
  std::string mkfsExfat = "/usr/sbin/mkfs.exfat";
  std::string mkfsNtfs = "/usr/sbin/mkfs.ntfs";
  std::string mkfsFat = "/usr/sbin/mkfs.fat";
  std::string mount = "/usr/bin/mount";
  std::string umount = "/usr/bin/umount";
  std::string udisksctl = "/usr/bin/udisksctl";
  std::string busctl = "/usr/bin/busctl";  // asks udisks2 to re-read a partition table
};

struct FormatSystem {
  LinuxPaths paths;  // sysfs, device nodes, the mount table and the swap list
  std::string udisksRunDir = "/run/udisks2";  // exists while the udisks2 service runs
  std::string mountRoot = "/run/batchline/volumes";  // our own mount points
  // Mount points below these belong to removable media (automounters).
  std::vector<std::string> removableRoots = {"/media/", "/run/media/"};
  FormatTools tools;
  int toolTimeoutSeconds = 600;
  // Whether this process holds CAP_SYS_ADMIN (root), which the kernel
  // wants for re-reading a partition table, mounting and unmounting. An
  // operator's process does not: udisks2 does those on request (polkit
  // decides), and udev re-reads a table when the partitioning tool closes
  // the disk.
  std::function<bool()> privileged = processHasSysAdmin;
  // How long the kernel may take to show the new partition after that.
  int partitionWaitMilliseconds = 10000;
};

struct FormatTarget {
  std::string blockName;                    // "sdb"
  std::string diskNode;                     // "/dev/sdb"
  std::string scsiDevice;                   // the disk's SCSI device folder in sysfs, links resolved
  std::vector<MountedFileSystem> ownMounts;  // the bridge's own volume, to unmount first
};

// Checks `request` against the machine as it is now. 0 and *target, or an
// error code with *error naming the disk and the reason; nothing is changed.
// A disk is refused while the machine uses it: a device built on it or on a
// partition (device mapper, LVM, RAID), swap space on it, or a partition
// mounted anywhere but at our own or a removable-media mount point.
[[nodiscard]] int32_t checkFormatTarget(const FormatSystem& system, const DiskFormatRequest& request,
                                        FormatTarget* target, std::string* error);

// Checks, after partitioning, that block device `partitionName` ("sdb1")
// is a partition of the very disk `target` named: the same SCSI device
// folder, still below the request's USB port. Device names are handed out
// again when a disk leaves, so the name alone proves nothing. 0, or an
// error code with *error naming the disk and the reason.
[[nodiscard]] int32_t checkPartitionOfTarget(const FormatSystem& system, const DiskFormatRequest& request,
                                             const FormatTarget& target, const std::string& partitionName,
                                             std::string* error);

}  // namespace platform::linuxbackend
