/*
 * Reads block devices out of sysfs, where a device is a folder whose files give its number,
 * partition and read-only flag. Lookups build their results in at(), which gives nothing for a
 * folder without a readable number, so a device that vanishes meanwhile is passed over. Links are
 * resolved to real folders first, because diskOf() finds a partition's disk by stepping to the
 * parent folder and holders() recognises repeats by folder. Between calls only the root path is
 * kept.
 */
#include "block_devices.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "sysfs_attribute.h"

namespace platform::linuxbackend {
namespace fs = std::filesystem;
namespace {

constexpr size_t kMaxHolderDepth = 8;  // a stack of mapped devices is never this deep

bool parseDeviceNumber(const std::string& text, unsigned* major, unsigned* minor) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  const std::string a = text.substr(0, colon), b = text.substr(colon + 1);
  // Nine digits at most keep std::stoul from throwing and the value within 32 bits; "8:17" gives 8
  // and 17, while "8:" or "8:1a" is refused.
  if (a.size() > 9 || b.size() > 9 || a.find_first_not_of("0123456789") != std::string::npos ||
      b.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *major = static_cast<unsigned>(std::stoul(a));
  *minor = static_cast<unsigned>(std::stoul(b));
  return true;
}

}  // namespace

std::optional<BlockDevice> BlockDevices::at(const std::string& folder) const {
  const auto number = readAttribute(folder + "/dev");
  BlockDevice device;
  if (!number || !parseDeviceNumber(*number, &device.major, &device.minor)) return std::nullopt;
  device.name = fs::path(folder).filename().string();
  device.partition = readDecimal(folder + "/partition").value_or(0);
  device.folder = folder;
  return device;
}

std::vector<BlockDevice> BlockDevices::ofGenericNode(uint32_t sgIndex) const {
  std::vector<BlockDevice> found;
  const fs::path blockDir = root_ + "/class/scsi_generic/sg" + std::to_string(sgIndex) + "/device/block";
  std::error_code ec;
  for (fs::directory_iterator it(blockDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code linkEc;
    // On failure canonical() returns an empty path, so whatever at() makes of it is discarded by
    // the linkEc test below.
    const auto disk = at(fs::canonical(it->path(), linkEc).string());
    if (linkEc || !disk) continue;
    found.push_back(*disk);
    std::vector<BlockDevice> partitions;
    std::error_code partsEc;
    for (fs::directory_iterator p(disk->folder, partsEc), pend; !partsEc && p != pend; p.increment(partsEc)) {
      std::error_code partEc;
      // The disk's folder also holds subfolders that are not partitions; only a partition's has
      // this file.
      if (!fs::exists(p->path() / "partition", partEc)) continue;
      if (const auto partition = at(p->path().string())) partitions.push_back(*partition);
    }
    // Directory order is unspecified; sorting by number, not name, puts sdb2 before sdb10.
    std::sort(partitions.begin(), partitions.end(),
              [](const BlockDevice& a, const BlockDevice& b) { return a.partition < b.partition; });
    found.insert(found.end(), partitions.begin(), partitions.end());
    break;  // a SCSI device has one block device
  }
  return found;
}

std::optional<BlockDevice> BlockDevices::byNumber(unsigned major, unsigned minor) const {
  std::error_code ec;
  const fs::path folder =
      fs::canonical(root_ + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor), ec);
  if (ec) return std::nullopt;
  return at(folder.string());
}

std::optional<BlockDevice> BlockDevices::diskOf(const BlockDevice& device) const {
  // sysfs nests a partition's folder in its disk's, so .../sdb/sdb1 leads to .../sdb.
  if (device.partition == 0) return device;
  return at(fs::path(device.folder).parent_path().string());
}

bool BlockDevices::readOnly(const BlockDevice& device) const {
  if (readDecimal(device.folder + "/ro").value_or(0) != 0) return true;
  const auto disk = diskOf(device);
  return disk && readDecimal(disk->folder + "/ro").value_or(0) != 0;
}

std::vector<BlockDevice> BlockDevices::holders(const BlockDevice& device) const {
  std::vector<BlockDevice> result;
  // Holding the start device too, this set keeps it out of the result and lists a device reached
  // by two routes once.
  std::set<std::string> seen{device.folder};
  std::vector<std::pair<BlockDevice, size_t>> pending{{device, 0}};
  while (!pending.empty()) {
    const auto [current, depth] = pending.back();
    pending.pop_back();
    // The queried device has depth 0, so a holder at level 8 is still listed but its own holders
    // are not looked up.
    if (depth >= kMaxHolderDepth) continue;
    std::error_code ec;
    for (fs::directory_iterator it(current.folder + "/holders", ec), end; !ec && it != end;
         it.increment(ec)) {
      std::error_code linkEc;
      const auto holder = at(fs::canonical(it->path(), linkEc).string());
      if (linkEc || !holder || !seen.insert(holder->folder).second) continue;
      result.push_back(*holder);
      pending.push_back({*holder, depth + 1});
    }
  }
  return result;
}

}  // namespace platform::linuxbackend
