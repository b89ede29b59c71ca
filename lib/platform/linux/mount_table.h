// The mount table of this process, /proc/self/mountinfo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::linuxbackend {

struct MountEntry {
  uint32_t mountId = 0;  // new for every mount, so a remount is told apart
  unsigned major = 0;    // the mounted device
  unsigned minor = 0;
  std::string root;        // the folder of the file system that is mounted ("/": all of it)
  std::string mountPoint;  // escapes undone
  std::string fileSystem;  // "vfat", "exfat", "fuseblk", ...
  std::string source;      // what was mounted, "/dev/sdb1"; escapes undone
  bool readOnly = false;   // the mount or the file system is read-only
};

// The entries of the table in `file`, in its order (a later mount on the
// same place hides an earlier one). Malformed lines are passed over;
// an unreadable file gives nothing.
std::vector<MountEntry> readMountTable(const std::string& file);

// One line of the table; false for a malformed one.
bool parseMountLine(const std::string& line, MountEntry* out);

// The device paths of the swap areas in use, from a /proc/swaps file;
// an unreadable file gives nothing.
std::vector<std::string> readSwaps(const std::string& file);

}  // namespace platform::linuxbackend
