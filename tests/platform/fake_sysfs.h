// A small machine in a temporary folder, laid out as the kernel lays out
// sysfs (device folders with their "uevent", class links, bus links), with
// a udev database folder, a mount table and a swap list beside it, for the
// Linux backend's tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sysfs.h"
#include "temp_dir.h"

namespace platform::linuxbackend {

using Attributes = std::map<std::string, std::string>;

class FakeSysfs {
 public:
  FakeSysfs();
  ~FakeSysfs();
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  std::string root() const { return root_.string(); }
  // Where the backend finds this machine's sysfs, udev database, mount
  // table and swap list; device nodes are named below "<root>/dev".
  LinuxPaths paths() const;

  // A device folder devices/<path> (every folder on the way is a device
  // too) with the given attribute files.
  std::string addDevice(const std::string& path, const Attributes& attributes = {});
  // A USB device or root hub: a device that bus/usb/devices names.
  std::string addUsbDevice(const std::string& path, const Attributes& attributes);
  // Adds SCSI device `hctl` below the parent folder `parent` (relative to
  // devices/, e.g. "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0") with
  // peripheral type `scsiType`, generic node sg<sgIndex> and, when
  // `blockName` is given, a block device with queue/dma_alignment
  // `dmaAlignment` (no such file when empty).
  void addScsiDevice(const std::string& parent, const std::string& hctl, int scsiType,
                     uint32_t sgIndex, const std::string& blockName = "",
                     std::optional<uint32_t> dmaAlignment = std::nullopt);
  // Gives block device `name` its device number (dev attribute, dev/block link).
  void setBlockNumber(const std::string& name, unsigned major, unsigned minor);
  // A partition of disk `disk`, `size` 512-byte sectors from sector `start`.
  void addPartition(const std::string& disk, const std::string& name, uint32_t number, unsigned major,
                    unsigned minor, uint64_t start = 2048, uint64_t size = 129024);
  // Makes block device `holder` (e.g. "dm-0") be built on `on`, with the
  // given attribute files (e.g. "dm/name", "md/level"). A holder that
  // exists already gains one more device below it.
  void addHolder(const std::string& on, const std::string& holder, unsigned major, unsigned minor,
                 const Attributes& attributes = {});
  // Writes attribute `name` of block device `block` (e.g. "ro", "queue/max_sectors_kb").
  void setBlockAttribute(const std::string& block, const std::string& name, const std::string& text);
  // Makes block device major:minor (in dev/block) belong to SCSI device `hctl`.
  void linkBlockDevice(unsigned major, unsigned minor, const std::string& hctl);
  // A stray entry in class/scsi_generic that is not a generic node.
  void addStrayClassEntry(const std::string& name);

  // Writes udev database entry `id` ("b8:17", "+pci:0000:00:14.0").
  void setUdevProperties(const std::string& id, const Attributes& properties);
  // Replaces the mount table by these lines (mountinfo format).
  void setMounts(const std::vector<std::string>& lines);
  void setSwaps(const std::vector<std::string>& devices);

  // The folder of block device `name` and of SCSI device `hctl`.
  std::filesystem::path blockDir(const std::string& name) const;
  std::filesystem::path deviceDir(const std::string& hctl) const;

 private:
  void makeBlockDevice(const std::filesystem::path& folder);

  TempDir temp_;
  std::filesystem::path root_;
};

// A mount table line for device major:minor mounted at `mountPoint`.
std::string mountLine(uint32_t id, unsigned major, unsigned minor, const std::string& mountPoint,
                      const std::string& type, const std::string& options = "rw");

}  // namespace platform::linuxbackend
