/*
 * Fills in the names of one SCSI device from sysfs and the by-path folder. The USB port and the
 * block names are looked up independently, so a device without a block node still gets its generic
 * node and, if known, its port.
 */
#include "user_names.h"

#include <algorithm>
#include <filesystem>

#include "sysfs_tree.h"

namespace platform::linuxbackend {
namespace fs = std::filesystem;

void addUserNames(const LinuxPaths& paths, uint32_t sgIndex, const std::string& scsiNode, StorageInterface* entry) {
  entry->genericNode = paths.dev + "/sg" + std::to_string(sgIndex);
  if (!scsiNode.empty()) {
    const auto usbDevice = SysfsTree(paths.sys).usbDeviceOf(scsiNode);
    if (usbDevice) entry->usbPort = fs::path(*usbDevice).filename().string();
  }
  const std::string block = Sysfs(paths.sys).blockName(sgIndex);
  if (block.empty()) return;
  entry->blockNode = paths.dev + "/" + block;
  std::error_code ec;
  for (fs::directory_iterator it(paths.dev + "/disk/by-path", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code linkError;
    if (!it->is_symlink(linkError)) continue;
    const fs::path target = fs::read_symlink(it->path(), linkError);
    if (!linkError && target.filename() == block) entry->byPathLinks.push_back(it->path().string());
  }
  // Directory order is arbitrary; sorting makes the result repeatable.
  std::sort(entry->byPathLinks.begin(), entry->byPathLinks.end());
}

}  // namespace platform::linuxbackend
