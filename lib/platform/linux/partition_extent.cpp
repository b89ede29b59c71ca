/*
 * Brings two descriptions of a partition to the same 512-byte units, so that they can be compared
 * with ==. One function scans the text of a dump and scales its numbers by the sector size named
 * there; the other takes the sysfs attributes as they stand. Both return nothing rather than a
 * half-filled extent.
 */
#include "partition_extent.h"

#include <sstream>

#include "sysfs_attribute.h"

namespace platform::linuxbackend {
namespace {

// The number after `key` ("start=") in `line`; nothing when it has none.
std::optional<uint64_t> numberAfter(const std::string& line, const std::string& key) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return std::nullopt;
  size_t pos = at + key.size();
  while (pos < line.size() && line[pos] == ' ') ++pos;
  if (pos >= line.size() || line[pos] < '0' || line[pos] > '9') return std::nullopt;
  uint64_t value = 0;
  for (; pos < line.size() && line[pos] >= '0' && line[pos] <= '9'; ++pos) {
    // Refuses before the next step could wrap: up to (UINT64_MAX - 9) / 10, value * 10 + 9 still
    // fits.
    if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(line[pos] - '0');
  }
  return value;
}

std::optional<uint64_t> numberIn(const std::optional<std::string>& text) {
  return text ? numberAfter(*text, "") : std::nullopt;
}

}  // namespace

std::optional<PartitionExtent> firstPartitionOfDump(const std::string& dump) {
  std::istringstream in(dump);
  std::string line;
  uint64_t sectorSize = 512;
  while (std::getline(in, line)) {
    if (line.rfind("sector-size:", 0) == 0) {
      const auto size = numberAfter(line, "sector-size:");
      // A size that is no multiple of 512 has no whole scale, so the entire dump is refused.
      if (!size || *size < 512 || *size % 512 != 0) return std::nullopt;
      sectorSize = *size;
      continue;
    }
    if (line.find(" : ") == std::string::npos) continue;
    const auto start = numberAfter(line, "start=");
    const auto size = numberAfter(line, "size=");
    if (!start || !size) continue;
    // With 4096-byte sectors the scale is 8, so "start= 256" becomes 2048.
    const uint64_t scale = sectorSize / 512;
    return PartitionExtent{*start * scale, *size * scale};
  }
  return std::nullopt;
}

std::optional<PartitionExtent> kernelPartitionExtent(const std::string& sysRoot, const std::string& name) {
  const std::string folder = sysRoot + "/class/block/" + name;
  // Whole disks have no "partition" attribute, so they stop here.
  if (!readAttribute(folder + "/partition")) return std::nullopt;
  const auto start = numberIn(readAttribute(folder + "/start"));
  const auto size = numberIn(readAttribute(folder + "/size"));
  if (!start || !size) return std::nullopt;
  return PartitionExtent{*start, *size};
}

}  // namespace platform::linuxbackend
