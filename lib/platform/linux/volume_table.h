// The volumes of the disks and CD-ROMs that have a SCSI generic node: one
// per mounted partition, or per disk whose file system spans the whole disk
// (no partition table). A volume is named by its device node, "/dev/sdb1".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "block_devices.h"
#include "mount_table.h"
#include "sysfs.h"

namespace platform::linuxbackend {

struct Volume {
  std::string path;  // "/dev/" and the device name in lower case
  BlockDevice block;
  uint32_t deviceType = 0;  // the disk's
  uint32_t deviceNumber = 0;
  std::string nodeId;  // the partition's (or disk's) sysfs node
  MountEntry mount;    // where it is mounted: the first mount of the whole file system
};

// The volumes present now, ordered by device number, then partition.
std::vector<Volume> listVolumes(const LinuxPaths& paths);
std::vector<Volume> listVolumes(const LinuxPaths& paths, const std::vector<MountEntry>& mounts);

// The name a volume or disk path is known by, lower case.
std::string lowerCase(std::string text);

}  // namespace platform::linuxbackend
