// Flushing and unmounting volumes on Linux: syncfs() on the mounted file
// system, and an unmount (by the means it was mounted with) of the mount
// points this program made, never of anyone else's.
#pragma once

#include "format_target.h"
#include "mount_ledger.h"
#include "platform/volume_files.h"

namespace platform::linuxbackend {

class LinuxVolumeControl : public VolumeControl {
 public:
  LinuxVolumeControl(FormatSystem system, MountLedger& ledger) : system_(std::move(system)), ledger_(ledger) {}
  int32_t flush(const std::string& mountPoint, std::string* error) override;
  int32_t release(const std::string& mountPoint, bool* unmounted, std::string* error) override;

 private:
  FormatSystem system_;
  MountLedger& ledger_;
};

}  // namespace platform::linuxbackend
