/*
 * Keeps a locked map from mount point to the way it was mounted.
 */
#include "mount_ledger.h"

namespace platform::linuxbackend {

void MountLedger::add(const std::string& mountPoint, const OwnMount& mount) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A newer mount at the same place replaces the older entry.
  mounts_[mountPoint] = mount;
}

bool MountLedger::take(const std::string& mountPoint, OwnMount* mount) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = mounts_.find(mountPoint);
  if (found == mounts_.end()) return false;
  *mount = found->second;
  mounts_.erase(found);
  return true;
}

}  // namespace platform::linuxbackend
