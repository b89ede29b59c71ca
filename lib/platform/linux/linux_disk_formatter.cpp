#include "linux_disk_formatter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

#include "partition_extent.h"
#include "platform/win_error.h"
#include "tool_runner.h"

namespace platform::linuxbackend {
namespace fs = std::filesystem;
namespace {

constexpr auto kPartitionPoll = std::chrono::milliseconds(100);

// "10 s", "0.3 s".
std::string secondsText(int milliseconds) {
  std::string text = std::to_string(milliseconds / 1000);
  if (milliseconds % 1000 != 0) text += "." + std::to_string(milliseconds % 1000 / 100);
  return text + " s";
}

// udisks2's object for block device `name`: letters, digits and '_' kept,
// every other byte as _xx.
std::string udisksBlockObject(const std::string& name) {
  static const char kHex[] = "0123456789abcdef";
  std::string path = "/org/freedesktop/UDisks2/block_devices/";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '_') {
      path += c;
    } else {
      path += '_';
      path += kHex[byte >> 4];
      path += kHex[byte & 15];
    }
  }
  return path;
}

// The partition table as sfdisk reads it: fixed text, nothing of the caller.
std::string partitionScript(PartitionStyle style, FileSystem fileSystem) {
  if (style == PartitionStyle::Gpt) return "label: gpt\n,,EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\n";
  return fileSystem == FileSystem::Fat32 ? "label: dos\n,,c\n" : "label: dos\n,,7\n";
}

// One format() call: its state stays its own, as a parallel run formats
// every bridge's disk with the same formatter at once.
class FormatRun {
 public:
  FormatRun(const FormatSystem& system, MountLedger* ledger, const std::string& devicePath)
      : system_(system), ledger_(ledger), devicePath_(devicePath) {}
  int32_t format(const DiskFormatRequest& request, DiskFormatReport* report);

 private:
  // Runs one tool; false (with report->error naming the disk and step) when
  // it cannot start or exits with a status other than 0.
  bool step(const std::string& what, const std::string& tool, const std::vector<std::string>& args,
            const std::string& input, DiskFormatReport* report, int32_t* status);
  bool udisksRuns() const;
  bool settleUdev(DiskFormatReport* report, int32_t* status);
  // Unmounts one of the bridge's own volumes before the disk is written.
  bool unmount(const MountedFileSystem& mount, DiskFormatReport* report, int32_t* status);
  // Has the kernel re-read the disk's new table: itself when this process
  // may (blockdev), else through udisks2 or udev; *by names which.
  bool rereadPartitions(const FormatTarget& target, DiskFormatReport* report, std::string* by, int32_t* status);
  // Waits (bounded) until the kernel shows the first partition where the
  // table on the disk puts it. 0, or an error code with report->error.
  int32_t waitForNewPartition(const FormatTarget& target, const std::string& rereadBy, DiskFormatReport* report);
  static std::string partitionName(const FormatTarget& target);

  const FormatSystem& system_;
  MountLedger* ledger_;
  const std::string devicePath_;
};

}  // namespace

bool FormatRun::step(const std::string& what, const std::string& tool, const std::vector<std::string>& args,
                     const std::string& input, DiskFormatReport* report, int32_t* status) {
  ToolRun run;
  const int32_t started = runTool(tool, args, input, system_.toolTimeoutSeconds, &run);
  std::string line = what + ": " + tool;
  for (const std::string& a : args) line += " " + a;
  report->log.push_back(line + "\n" + run.output);
  if (started != 0) {
    report->error = devicePath_ + ": " + what + " failed: " +
                    (started == kErrorTimeout ? "took too long" : tool + " cannot be started");
    *status = started;
    return false;
  }
  if (run.exitStatus != 0) {
    std::string firstLine = run.output.substr(0, run.output.find('\n'));
    report->error = devicePath_ + ": " + what + " failed (" + tool + " exit status " +
                    std::to_string(run.exitStatus) + (firstLine.empty() ? "" : ": " + firstLine) + ")";
    *status = kErrorGenFailure;
    return false;
  }
  return true;
}

bool FormatRun::udisksRuns() const {
  struct stat st;
  return ::stat(system_.udisksRunDir.c_str(), &st) == 0;
}

bool FormatRun::unmount(const MountedFileSystem& mount, DiskFormatReport* report, int32_t* status) {
  // Only root may unmount with umount(8) what fstab does not name; an
  // operator has udisks2 do it (the desktop's automount, or ours).
  if (!system_.privileged() && udisksRuns() && ::access(system_.tools.udisksctl.c_str(), X_OK) == 0) {
    return step("unmount", system_.tools.udisksctl,
                {"unmount", "--no-user-interaction", "--block-device", mount.device}, "", report, status);
  }
  return step("unmount", system_.tools.umount, {mount.mountPoint}, "", report, status);
}

bool FormatRun::settleUdev(DiskFormatReport* report, int32_t* status) {
  return ::access(system_.tools.udevadm.c_str(), X_OK) != 0 ||
         step("udev settle", system_.tools.udevadm, {"settle", "--timeout=30"}, "", report, status);
}

bool FormatRun::rereadPartitions(const FormatTarget& target, DiskFormatReport* report, std::string* by,
                                 int32_t* status) {
  if (system_.privileged()) {
    *by = "blockdev";
    return step("re-read partitions", system_.tools.blockdev, {"--rereadpt", target.diskNode}, "", report, status);
  }
  // The kernel lets only CAP_SYS_ADMIN re-read a table. udisks2 does it
  // for us when polkit allows it; without udisks2, udev does it by itself
  // once the partitioning tool has closed the disk (its watch on disks).
  if (udisksRuns() && ::access(system_.tools.busctl.c_str(), X_OK) == 0) {
    *by = "udisks2";
    return step("re-read partitions", system_.tools.busctl,
                {"--system", "call", "org.freedesktop.UDisks2", udisksBlockObject(target.blockName),
                 "org.freedesktop.UDisks2.Block", "Rescan", "a{sv}", "0"},
                "", report, status);
  }
  *by = "udev";
  return true;
}

int32_t FormatRun::waitForNewPartition(const FormatTarget& target, const std::string& rereadBy,
                                       DiskFormatReport* report) {
  int32_t status = 0;
  if (!step("read partition table", system_.tools.sfdisk, {"--dump", target.diskNode}, "", report, &status)) {
    return status;
  }
  const std::optional<PartitionExtent> written = firstPartitionOfDump(report->log.back());
  if (!written) {
    report->error = devicePath_ + ": the new partition table on " + target.diskNode + " lists no partition";
    return kErrorGenFailure;
  }
  // Until the kernel has re-read the table it may still show the old
  // partition under the new one's name: wait for the new one's place.
  const std::string name = partitionName(target);
  const int waitMs = std::max(0, system_.partitionWaitMilliseconds);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  bool waited = false;
  std::optional<PartitionExtent> seen;
  while (!((seen = kernelPartitionExtent(system_.paths.sys, name)) && *seen == *written)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      report->error = devicePath_ + ": the new partition " + name + " did not appear on " + target.diskNode +
                      " within " + secondsText(waitMs) + " (partition table re-read by " + rereadBy + ")" +
                      (seen ? "; the kernel still shows the old " + name : std::string());
      return kErrorNotReady;
    }
    waited = true;
    std::this_thread::sleep_for(kPartitionPoll);
  }
  // udev gives the new node its group only once it has handled the arrival.
  if (waited && !settleUdev(report, &status)) return status;
  return 0;
}

std::string FormatRun::partitionName(const FormatTarget& target) {
  const std::string& name = target.blockName;
  const bool digitEnd = !name.empty() && std::isdigit(static_cast<unsigned char>(name.back()));
  return name + (digitEnd ? "p1" : "1");
}

int32_t FormatRun::format(const DiskFormatRequest& request, DiskFormatReport* report) {
  *report = DiskFormatReport();
  const std::string labelWhy = labelProblem(request.fileSystem, request.label);
  if (!labelWhy.empty()) {
    report->error = request.devicePath + ": label \"" + request.label + "\" refused: " + labelWhy;
    return kErrorInvalidParameter;
  }
  FormatTarget target;
  int32_t status = checkFormatTarget(system_, request, &target, &report->error);
  if (status != 0) return status;
  for (const MountedFileSystem& mount : target.ownMounts) {
    if (!unmount(mount, report, &status)) return status;
  }
  // Numbers change after a restart: look again right before writing.
  status = checkFormatTarget(system_, request, &target, &report->error);
  if (status != 0) return status;
  if (!target.ownMounts.empty()) {
    report->error = request.devicePath + ": the volume is still mounted at " + target.ownMounts.front().mountPoint;
    return kErrorBusy;
  }
  const std::string& disk = target.diskNode;
  if (!step("wipe signatures", system_.tools.wipefs, {"--all", disk}, "", report, &status)) return status;
  if (!step("partition table", system_.tools.sfdisk, {"--wipe", "always", "--wipe-partitions", "always", disk},
            partitionScript(request.partitionStyle, request.fileSystem), report, &status)) {
    return status;
  }
  std::string rereadBy;
  if (!rereadPartitions(target, report, &rereadBy, &status)) return status;
  if (!settleUdev(report, &status)) return status;
  status = waitForNewPartition(target, rereadBy, report);
  if (status != 0) return status;
  // The disk may have left and its name gone to another one meanwhile.
  status = checkPartitionOfTarget(system_, request, target, partitionName(target), &report->error);
  if (status != 0) return status;
  const std::string part = system_.paths.dev + "/" + partitionName(target);
  const std::string& label = request.label;
  bool made = false;
  switch (request.fileSystem) {
    case FileSystem::ExFat:
      made = step("make exFAT", system_.tools.mkfsExfat, {"-L", label, part}, "", report, &status);
      break;
    case FileSystem::Ntfs:
      made = step("make NTFS", system_.tools.mkfsNtfs, {"--quick", "--label", label, part}, "", report, &status);
      break;
    case FileSystem::Fat32:
      made = step("make FAT32", system_.tools.mkfsFat, {"-F", "32", "-n", label, part}, "", report, &status);
      break;
  }
  if (!made) return status;

  if (udisksRuns() && ::access(system_.tools.udisksctl.c_str(), X_OK) == 0) {
    if (!step("mount", system_.tools.udisksctl, {"mount", "--no-user-interaction", "--block-device", part}, "",
              report, &status)) {
      return status;
    }
    // "Mounted /dev/sdb1 at /media/user/LABEL"
    const std::string& said = report->log.back();
    const size_t at = said.rfind(" at ");
    if (at != std::string::npos) {
      std::string point = said.substr(at + 4);
      while (!point.empty() && (point.back() == '\n' || point.back() == '.')) point.pop_back();
      report->mountPoint = point;
      if (ledger_) ledger_->add(point, {part, true});
    }
  } else {
    const std::string point = system_.mountRoot + "/" + fs::path(part).filename().string();
    std::error_code ec;
    fs::create_directories(point, ec);
    if (ec) {
      report->error = request.devicePath + ": mount failed: cannot create " + point;
      return kErrorAccessDenied;
    }
    if (!step("mount", system_.tools.mount, {part, point}, "", report, &status)) return status;
    report->mountPoint = point;
    if (ledger_) ledger_->add(point, {part, false});
  }
  return 0;
}

int32_t LinuxDiskFormatter::format(const DiskFormatRequest& request, DiskFormatReport* report) {
  return FormatRun(system_, ledger_, request.devicePath).format(request, report);
}

}  // namespace platform::linuxbackend
