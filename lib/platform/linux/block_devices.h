// Block devices in sysfs: a SCSI disk's or CD-ROM's block device, its
// partitions, their device numbers and read-only flags, and the devices
// built on them (device mapper, RAID).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::linuxbackend {

struct BlockDevice {
  std::string name;  // "sdb", "sdb1"
  unsigned major = 0;
  unsigned minor = 0;
  uint32_t partition = 0;  // 0: the whole disk
  std::string folder;      // its sysfs folder
};

class BlockDevices {
 public:
  explicit BlockDevices(std::string sysRoot) : root_(std::move(sysRoot)) {}

  // The block device of generic node sgN followed by its partitions in
  // partition order; empty when sgN has none. Entries whose device number
  // cannot be read are passed over.
  std::vector<BlockDevice> ofGenericNode(uint32_t sgIndex) const;
  // The block device with device number major:minor.
  std::optional<BlockDevice> byNumber(unsigned major, unsigned minor) const;
  // The disk a partition lies on (a whole disk is its own).
  std::optional<BlockDevice> diskOf(const BlockDevice& device) const;
  // True when the device or the disk it lies on is read-only.
  bool readOnly(const BlockDevice& device) const;
  // Every device built on `device`, directly or through others.
  std::vector<BlockDevice> holders(const BlockDevice& device) const;

 private:
  std::optional<BlockDevice> at(const std::string& folder) const;

  std::string root_;
};

}  // namespace platform::linuxbackend
