// Where a partition lies, in 512-byte sectors: as the table on the disk
// says (sfdisk's dump) and as the kernel shows it (sysfs). The two agree
// once the kernel has re-read the table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::linuxbackend {

struct PartitionExtent {
  uint64_t start = 0;  // 512-byte sectors from the start of the disk
  uint64_t size = 0;   // 512-byte sectors
  bool operator==(const PartitionExtent& other) const { return start == other.start && size == other.size; }
};

// The first partition of `sfdisk --dump` output ("/dev/sdb1 : start= 2048,
// size= 129024, ..."), converted from the dump's "sector-size" (512 when
// it names none); nothing when the dump lists no partition.
[[nodiscard]] std::optional<PartitionExtent> firstPartitionOfDump(const std::string& dump);

// The kernel's view of block device `name` ("sdb1") below `sysRoot`
// ("/sys"); nothing when it is not a partition the kernel knows.
[[nodiscard]] std::optional<PartitionExtent> kernelPartitionExtent(const std::string& sysRoot, const std::string& name);

}  // namespace platform::linuxbackend
