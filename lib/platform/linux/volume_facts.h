// What the system knows of mounted file systems: a volume's label, file
// system, partition style and read-only flag (mount table, udev database,
// sysfs), and the file systems in use on one disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage_interfaces.h"
#include "sysfs.h"

namespace platform::linuxbackend {

// Facts of the file system mounted at `mountPoint` (the topmost mount
// there). 0, or kErrorPathNotFound when nothing is mounted there. Facts the
// system does not have stay empty.
[[nodiscard]] int32_t readVolumeFacts(const LinuxPaths& paths, const std::string& mountPoint, VolumeInfo* out);

// The file systems mounted from generic node sgN's block device, its
// partitions and the devices built on them, and the swap space among them.
std::vector<MountedFileSystem> fileSystemsInUse(const LinuxPaths& paths, uint32_t sgIndex);

}  // namespace platform::linuxbackend
