// Where the Linux backend finds sysfs, the device nodes, udev's database
// and the kernel's tables. Tests and the station checks point them into a
// folder of their own.
#pragma once

#include <string>

namespace platform {

struct LinuxPaths {
  std::string sys = "/sys";
  std::string dev = "/dev";
  std::string udevData = "/run/udev/data";  // udev's device database
  std::string mountTable = "/proc/self/mountinfo";
  std::string swaps = "/proc/swaps";
};

// The same places below `root` ("/" or "" gives the machine's own).
LinuxPaths linuxPathsBelow(const std::string& root);

}  // namespace platform
