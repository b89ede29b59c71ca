/*
 * Lists the storage and USB devices of a machine from a set of paths that can be moved below
 * another root. storageNodes starts from the SCSI generic nodes, gives each its block devices, and
 * then adds the block class entries not seen so far. usbDevices walks the USB bus folder on its
 * own, and formatterTools pairs tool paths with package names. The directory walks use error
 * codes, so a missing folder adds no entries instead of throwing.
 */
#include "platform/station_devices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "block_devices.h"
#include "sysfs.h"
#include "sysfs_attribute.h"
#include "system_mounts.h"
#include "volume_facts.h"

namespace platform {
namespace fs = std::filesystem;
using namespace linuxbackend;

// No separator is inserted, so each default path has to bring its own leading slash.
LinuxPaths linuxPathsBelow(const std::string& root) {
  LinuxPaths paths;
  if (root.empty() || root == "/") return paths;
  paths.sys = root + paths.sys;
  paths.dev = root + paths.dev;
  paths.udevData = root + paths.udevData;
  paths.mountTable = root + paths.mountTable;
  paths.swaps = root + paths.swaps;
  return paths;
}

std::vector<StorageNode> storageNodes(const LinuxPaths& paths) {
  std::vector<StorageNode> found;
  std::set<std::string> seen;
  const Sysfs sysfs(paths.sys);
  const BlockDevices blocks(paths.sys);
  for (const ScsiGenericNode& generic : sysfs.scsiGenericNodes()) {
    // One system mount point on the device marks the generic node and all its block names alike.
    bool system = false;
    for (const MountedFileSystem& inUse : fileSystemsInUse(paths, generic.index))
      system = system || isSystemMountPoint(inUse.mountPoint);
    std::vector<std::string> names = {"sg" + std::to_string(generic.index)};
    for (const BlockDevice& block : blocks.ofGenericNode(generic.index)) names.push_back(block.name);
    for (const std::string& name : names) {
      found.push_back({name, paths.dev + "/" + name, generic.usb, generic.usbId, system});
      seen.insert(name);
    }
  }
  // Directory order is arbitrary, so the remaining names are gathered and sorted before they
  // follow the generic nodes.
  std::vector<std::string> others;
  std::error_code ec;
  for (fs::directory_iterator it(paths.sys + "/class/block", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!seen.count(name)) others.push_back(name);
  }
  std::sort(others.begin(), others.end());
  for (const std::string& name : others) found.push_back({name, paths.dev + "/" + name, false, {}, false});
  return found;
}

std::vector<UsbDeviceFacts> usbDevices(const LinuxPaths& paths) {
  std::vector<UsbDeviceFacts> found;
  std::error_code ec;
  for (fs::directory_iterator it(paths.sys + "/bus/usb/devices", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string folder = it->path().string();
    const auto vendor = readAttribute(folder + "/idVendor");
    const auto product = readAttribute(folder + "/idProduct");
    if (!vendor || !product) continue;  // an interface, not a device
    UsbDeviceFacts device;
    device.port = it->path().filename().string();
    device.id = *vendor + ":" + *product;
    // Lower case makes ids comparable whatever case the attributes use. The lambda takes unsigned
    // char because tolower is undefined for negative values.
    std::transform(device.id.begin(), device.id.end(), device.id.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // 9 is the USB class code for hubs. An unreadable attribute gives an empty optional, which
    // compares unequal, so the device counts as no hub.
    device.hub = readHex(folder + "/bDeviceClass") == 9u;
    found.push_back(device);
  }
  // Plain text order, not numeric: "1-10" comes before "1-2".
  std::sort(found.begin(), found.end(),
            [](const UsbDeviceFacts& a, const UsbDeviceFacts& b) { return a.port < b.port; });
  return found;
}

}  // namespace platform

#include "format_target.h"

namespace platform {

std::vector<FormatterTool> formatterTools() {
  const linuxbackend::FormatTools tools;
  return {{tools.wipefs, "util-linux"},  {tools.sfdisk, "fdisk"},      {tools.blockdev, "util-linux"},
          {tools.udevadm, "udev"},       {tools.mkfsExfat, "exfatprogs"}, {tools.mkfsNtfs, "ntfs-3g"},
          {tools.mkfsFat, "dosfstools"}, {tools.mount, "mount"},      {tools.umount, "mount"},
          {tools.udisksctl, "udisks2"},  {tools.busctl, "systemd"}};
}

}  // namespace platform
