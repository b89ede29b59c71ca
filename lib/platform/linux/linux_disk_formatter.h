// Formatting on Linux: safety checks, then wipefs, sfdisk, a partition
// table re-read (by blockdev with CAP_SYS_ADMIN, else by udisks2 or udev),
// udev settling, a wait until the kernel shows the new partition, a check
// that it lies on the same disk, mkfs with the label, and a mount (through
// udisks2 when it runs, else below our own folder).
#pragma once

#include "format_target.h"
#include "mount_ledger.h"
#include "platform/disk_format.h"

namespace platform::linuxbackend {

class LinuxDiskFormatter : public DiskFormatter {
 public:
  // Each volume it mounts is recorded in `ledger` (when given), so that
  // the volume control can unmount it again.
  explicit LinuxDiskFormatter(FormatSystem system = FormatSystem(), MountLedger* ledger = nullptr)
      : system_(std::move(system)), ledger_(ledger) {}
  // Safe from several threads at once (a parallel run formats every
  // bridge's disk with one formatter): each call keeps its state its own.
  int32_t format(const DiskFormatRequest& request, DiskFormatReport* report) override;

 private:
  FormatSystem system_;
  MountLedger* ledger_;
};

}  // namespace platform::linuxbackend
