// What is mounted and used as swap on this machine, from the kernel's own
// tables (/proc/self/mountinfo, /proc/swaps; the paths are parameters so
// that tests can describe a machine).
#pragma once

#include <string>
#include <vector>

namespace platform::linuxbackend {

struct MountEntry {
  std::string device;      // "major:minor"
  std::string mountPoint;  // unescaped
  std::string source;      // "/dev/sdb1" as mounted
};

// The mounts of `mountinfoPath`; empty when it cannot be read.
std::vector<MountEntry> readMountInfo(const std::string& mountinfoPath);
// The device paths of the active swap areas in `swapsPath`.
std::vector<std::string> readSwaps(const std::string& swapsPath);

}  // namespace platform::linuxbackend
