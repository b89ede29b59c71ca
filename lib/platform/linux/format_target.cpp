#include "format_target.h"

#include <filesystem>
#include <fstream>

#include "device_path.h"
#include "mount_table.h"
#include "platform/win_error.h"
#include "system_mounts.h"

namespace platform::linuxbackend {
namespace fs = std::filesystem;
namespace {

std::string firstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool isOwnMount(const FormatSystem& system, const std::string& point) {
  if (startsWith(point, system.mountRoot + "/")) return true;
  for (const std::string& root : system.removableRoots) {
    if (startsWith(point, root)) return true;
  }
  return false;
}

}  // namespace

int32_t checkFormatTarget(const FormatSystem& system, const DiskFormatRequest& request, FormatTarget* target,
                          std::string* error) {
  const std::string& path = request.devicePath;
  auto refuse = [&](int32_t code, const std::string& why) {
    *error = path + ": " + why;
    return code;
  };
  const auto sg = sgIndexOfWindowsName(path);
  if (!sg) return refuse(kErrorInvalidParameter, "not a disk the program knows");
  Sysfs sysfs(system.paths.sys);
  if (sysfs.scsiType(*sg) != kScsiTypeDisk) return refuse(kErrorInvalidParameter, "not a disk");
  if (!sysfs.isUsb(*sg)) return refuse(kErrorAccessDenied, "not a USB disk; refusing to format it");

  std::error_code ec;
  const fs::path device = fs::canonical(system.paths.sys + "/class/scsi_generic/sg" + std::to_string(*sg) + "/device", ec);
  if (ec) return refuse(kErrorFileNotFound, "the disk is gone");
  const fs::path bridge = request.usbNodeId.empty() ? fs::path() : fs::canonical(request.usbNodeId, ec);
  if (request.usbNodeId.empty() || ec || !startsWith(device.string(), bridge.string() + "/")) {
    return refuse(kErrorAccessDenied, "the disk is not below this bridge; refusing to format it");
  }

  // The whole disk: exactly one block device below the SCSI device.
  std::vector<fs::path> blocks;
  for (fs::directory_iterator it(device / "block", ec), end; !ec && it != end; it.increment(ec)) {
    blocks.push_back(it->path());
  }
  if (blocks.size() != 1) return refuse(kErrorNotReady, "the disk has no block device");
  const fs::path block = blocks.front();
  if (fs::exists(block / "partition")) return refuse(kErrorInvalidParameter, "not a whole disk");

  // The disk and its partitions, by device number and by node.
  std::vector<std::string> numbers = {firstLine(block / "dev")};
  std::vector<std::string> nodes = {system.paths.dev + "/" + block.filename().string()};
  for (fs::directory_iterator it(block, ec), end; !ec && it != end; it.increment(ec)) {
    if (fs::exists(it->path() / "partition")) {
      numbers.push_back(firstLine(it->path() / "dev"));
      nodes.push_back(system.paths.dev + "/" + it->path().filename().string());
    }
  }
  auto onDisk = [&](const std::string& number, const std::string& node) {
    for (size_t i = 0; i < numbers.size(); ++i) {
      if ((!numbers[i].empty() && number == numbers[i]) || node == nodes[i]) return true;
    }
    return false;
  };

  FormatTarget found;
  found.blockName = block.filename().string();
  found.diskNode = nodes.front();
  for (const std::string& swap : readSwaps(system.swaps)) {
    if (onDisk("", swap)) return refuse(kErrorAccessDenied, "holds swap space of this machine; refusing to format it");
  }
  for (const MountEntry& mount : readMountTable(system.mountinfo)) {
    if (!onDisk(std::to_string(mount.major) + ":" + std::to_string(mount.minor), mount.source)) continue;
    if (isSystemMountPoint(mount.mountPoint)) {
      return refuse(kErrorAccessDenied, "holds " + mount.mountPoint + " of this machine; refusing to format it");
    }
    if (!isOwnMount(system, mount.mountPoint)) {
      return refuse(kErrorBusy, "a partition is mounted at " + mount.mountPoint + "; refusing to format it");
    }
    found.ownMountPoints.push_back(mount.mountPoint);
  }
  *target = found;
  return 0;
}

}  // namespace platform::linuxbackend
