// The names a Linux user knows a SCSI device by: its USB port path, its
// generic node, its block device and the by-path links udev made to it.
#pragma once

#include <cstdint>

#include "platform/storage_interfaces.h"
#include "sysfs.h"

namespace platform::linuxbackend {

// Fills the name fields of `entry`, the interface of sgN whose SCSI device
// node is `scsiNode` (empty: unknown). Links are read, never followed: a
// by-path entry counts when its target's file name is the block device's.
void addUserNames(const LinuxPaths& paths, uint32_t sgIndex, const std::string& scsiNode, StorageInterface* entry);

}  // namespace platform::linuxbackend
