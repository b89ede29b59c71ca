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
  int32_t format(const DiskFormatRequest& request, DiskFormatReport* report) override;

 private:
  // Runs one tool; false (with report->error naming the disk and step) when
  // it cannot start or exits with a status other than 0.
  bool step(const std::string& what, const std::string& tool, const std::vector<std::string>& args,
            const std::string& input, DiskFormatReport* report, int32_t* status);
  bool udisksRuns() const;
  bool settleUdev(DiskFormatReport* report, int32_t* status);
  // Has the kernel re-read the disk's new table: itself when this process
  // may (blockdev), else through udisks2 or udev; *by names which.
  bool rereadPartitions(const FormatTarget& target, DiskFormatReport* report, std::string* by, int32_t* status);
  // Waits (bounded) until the kernel shows the first partition where the
  // table on the disk puts it. 0, or an error code with report->error.
  int32_t waitForNewPartition(const FormatTarget& target, const std::string& rereadBy, DiskFormatReport* report);
  static std::string partitionName(const FormatTarget& target);

  FormatSystem system_;
  MountLedger* ledger_;
  std::string devicePath_;
};

}  // namespace platform::linuxbackend
