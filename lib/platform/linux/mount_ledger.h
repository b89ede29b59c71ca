// The volumes this program mounted itself (after a format), so that only
// those are ever unmounted again. Shared by the formatter, which records a
// mount, and the volume control, which releases it; safe across threads.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace platform::linuxbackend {

struct OwnMount {
  std::string partition;  // the block node mounted ("/dev/sdb1")
  bool viaUdisks = false; // mounted through udisks2 (unmounted the same way)
};

class MountLedger {
 public:
  void add(const std::string& mountPoint, const OwnMount& mount);
  // Removes and returns the mount at `mountPoint`; false when it is not ours.
  bool take(const std::string& mountPoint, OwnMount* mount);
  // Puts a mount back (its unmount failed).
  void restore(const std::string& mountPoint, const OwnMount& mount) { add(mountPoint, mount); }

 private:
  std::mutex mutex_;
  std::map<std::string, OwnMount> mounts_;
};

}  // namespace platform::linuxbackend
