// A small sysfs tree in a temporary folder, laid out as the kernel lays out
// SCSI devices and their generic nodes, for the Linux backend's tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "temp_dir.h"

namespace platform::linuxbackend {

class FakeSysfs {
 public:
  FakeSysfs();
  ~FakeSysfs();
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  std::string root() const { return root_.string(); }

  // Adds SCSI device `hctl` below the parent folder `parent` (relative to
  // devices/, e.g. "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0") with
  // peripheral type `scsiType`, generic node sg<sgIndex> and, when
  // `blockName` is given, a block device with queue/dma_alignment
  // `dmaAlignment` (no such file when empty).
  void addScsiDevice(const std::string& parent, const std::string& hctl, int scsiType,
                     uint32_t sgIndex, const std::string& blockName = "",
                     std::optional<uint32_t> dmaAlignment = std::nullopt);
  // Makes block device major:minor (in dev/block) belong to SCSI device `hctl`.
  void linkBlockDevice(unsigned major, unsigned minor, const std::string& hctl);
  // A stray entry in class/scsi_generic that is not a generic node.
  void addStrayClassEntry(const std::string& name);
  // The folder of SCSI device `hctl` as the kernel lays it out.
  std::filesystem::path deviceDir(const std::string& hctl) const;

 private:

  TempDir temp_;
  std::filesystem::path root_;
};

}  // namespace platform::linuxbackend
