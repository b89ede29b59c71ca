// The paths DeviceIo::open takes and the node each one opens. Besides real
// paths the backend takes the Windows-style names the rest of the program
// uses, "\\.\PHYSICALDRIVE<n>" and "\\.\CDROM<n>", both naming /dev/sg<n>.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sysfs.h"

namespace platform::linuxbackend {

// Device types of the storage device number.
constexpr uint32_t kDeviceTypeCdrom = 2;
constexpr uint32_t kDeviceTypeDisk = 7;

// The device type of a SCSI peripheral type the program works with (disk,
// CD-ROM); nothing for any other.
std::optional<uint32_t> deviceTypeOfScsiType(int scsiType);

std::string physicalDriveName(uint32_t sgIndex);
std::string cdromName(uint32_t sgIndex);

// True when `path` starts with the Windows device prefix "\\.\".
bool isWindowsDeviceName(const std::string& path);
// The SCSI generic index a Windows-style name stands for; nothing for any
// other path or a malformed number. The prefix and name are not case-sensitive.
std::optional<uint32_t> sgIndexOfWindowsName(const std::string& path);

// The node open() should open for `path`: a Windows-style name's sg node, a
// block device's sg node, any other path as it is. 0, or kErrorFileNotFound
// for an unknown Windows-style name, kErrorPathNotFound for a block device
// without a SCSI generic node.
[[nodiscard]] int32_t nativeOpenPath(const std::string& path, const LinuxPaths& paths,
                                     std::string* nativePath);

}  // namespace platform::linuxbackend
