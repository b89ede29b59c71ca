// What the backend reads from sysfs about SCSI generic nodes. The root is a
// parameter so that tests can describe a machine with a small tree of files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux_paths.h"

namespace platform::linuxbackend {

using ::platform::LinuxPaths;

constexpr unsigned kScsiGenericMajor = 21;
constexpr int kScsiTypeDisk = 0;
constexpr int kScsiTypeCdrom = 5;

struct ScsiGenericNode {
  uint32_t index = 0;  // N of sgN
  int scsiType = -1;   // SCSI peripheral device type, -1 when unknown
  bool usb = false;    // the device sits below a USB device
  std::string usbId;   // that USB device's "idVendor:idProduct"; empty when unknown
  std::string node;    // the SCSI device's node (SysfsTree)
};

// "sg12" -> 12; nothing for any other name.
std::optional<uint32_t> parseSgName(const std::string& name);

class Sysfs {
 public:
  explicit Sysfs(std::string root) : root_(std::move(root)) {}

  // The SCSI peripheral device type of sgN, -1 when unknown.
  int scsiType(uint32_t sgIndex) const;
  // The DMA alignment mask of the block queue behind sgN, 0 when unknown
  // (no block device, or a kernel that does not show it).
  uint32_t dmaAlignmentMask(uint32_t sgIndex) const;
  // True when the device's ancestry goes through a USB device.
  bool isUsb(uint32_t sgIndex) const;
  // The block device of sgN ("sdb", "sr0"); empty when it has none.
  std::string blockName(uint32_t sgIndex) const;
  // The longest transfer in bytes the block queue behind sgN takes (the
  // smaller of max_hw_sectors_kb and max_sectors_kb); 0 when unknown.
  uint32_t maxTransferLength(uint32_t sgIndex) const;
  // The SCSI generic node of the block device major:minor, if it has one.
  std::optional<uint32_t> sgOfBlockDevice(unsigned major, unsigned minor) const;
  // Every SCSI generic node, ordered by index; empty when there are none.
  std::vector<ScsiGenericNode> scsiGenericNodes() const;

 private:
  std::string sgDevice(uint32_t sgIndex) const;

  std::string root_;
};

}  // namespace platform::linuxbackend
