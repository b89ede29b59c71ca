/*
 * Recognises bridges, converts between device paths and type and number pairs, and fills records
 * with identity and host facts. isTarget_common opens the device named by KEY_DEVICE_PATH and
 * sends it commands, so that key must be set first. fillDeviceIds starts from the same key but
 * asks only the host, and callers run it once a bridge has been recognised. The path helpers keep
 * no state.
 */
#include "qtbridge/enum_usb_common.h"

#include <stdexcept>

#include "bridge/log.h"
#include "bridge/spti_periph.h"
#include "bridge/spti_usb.h"
#include "platform/host.h"

namespace {

const char kDiskPrefix[] = "PHYSICALDRIVE";
const char kCdRomPrefix[] = "CDROM";

// Reads the identity of a recognised bridge; the first failure ends it.
void readIdentity(Dlist::DEVICE_INF& dev, std::string* name, uint32_t* trackId, uint32_t* uuid) {
  SptiUsb usb;
  try {
    // Throwing leads every failure to one log line and skips the later steps, whose outputs keep
    // the caller's initial values.
    if (usb.fw_write_unlock(dev) != 0) throw std::runtime_error("FW unlock write failed");
    if (usb.get_device_str(dev, name) != 0) throw std::runtime_error("Inquiry device failed.");
    if (usb.write_trackID_autogen(dev, trackId) != 0) throw std::runtime_error("Write trackID failed.");
    SptiPeriph periph;
    if (periph.efuse_read_ic_uuid(dev, uuid) != 0) throw std::runtime_error("Read efuse ic uuid failed.");
  } catch (const std::exception& e) {
    BL_LOG(LOG_CRITICAL, "%s", e.what());
  }
}

}  // namespace

bool isTarget_common(Dlist::DEVICE_INF& dev) {
  // open_fd returns the record whether or not it succeeded, so the outcome has to be asked for
  // separately.
  if (!dev.open_fd().openedHere()) return false;
  SptiUsb usb;
  ICSeries series;
  if (!usb.is_target(dev) || !usb.check_icseries(dev, &series)) {
    (void)dev.close_fd();
    return false;
  }
  dev.setUserData(Dlist::KEY_IC_SERIES, series);
  std::string name;
  uint32_t trackId = 0;
  uint32_t uuid = Dlist::kNoIcUuid;
  // A failure in here does not reject the bridge. If the first step fails, the record gets an
  // empty name, track id 0 and kNoIcUuid, and isSameDevice then matches it with nothing.
  readIdentity(dev, &name, &trackId, &uuid);
  dev.setUserData(Dlist::KEY_DEVICE_NAME, name);
  dev.setUserData(Dlist::KEY_TRACK_ID, trackId);
  dev.setUserData(Dlist::KEY_IC_UUID, uuid);
  (void)dev.close_fd();
  return true;
}

// Gives -1 and type 0 when no prefix with digits is found. For "\\.\PHYSICALDRIVE12" the prefix is
// at 4, the digits start at 17, and the result is 12 with the disk type; text after the digits is
// ignored.
int32_t parseDeviceNumber(const std::string& path, uint32_t* type) {
  *type = 0;
  size_t at = path.find(kDiskPrefix);
  uint32_t found = FILE_DEVICE_DISK;
  size_t skip = sizeof(kDiskPrefix) - 1;
  if (at == std::string::npos) {
    at = path.find(kCdRomPrefix);
    found = FILE_DEVICE_CD_ROM;
    skip = sizeof(kCdRomPrefix) - 1;
  }
  if (at == std::string::npos) return -1;
  size_t end = at + skip;
  int64_t number = 0;
  bool digits = false;
  // The limit is tested before each digit, so number stays far inside int64_t. With 21474836480
  // the loop stops at 2147483648, which the check below refuses.
  while (end < path.size() && path[end] >= '0' && path[end] <= '9' && number <= INT32_MAX) {
    number = number * 10 + (path[end++] - '0');
    digits = true;
  }
  if (!digits || number > INT32_MAX) return -1;
  *type = found;
  return static_cast<int32_t>(number);
}

std::string devicePathOf(uint32_t type, uint32_t number) {
  if (type == FILE_DEVICE_DISK) return "\\\\.\\" + std::string(kDiskPrefix) + std::to_string(number);
  if (type == FILE_DEVICE_CD_ROM) return "\\\\.\\" + std::string(kCdRomPrefix) + std::to_string(number);
  // Other types have no path form; findDiskPath skips the empty result and the arrival recogniser
  // does not probe it.
  return {};
}

bool queryDeviceNumber(const std::string& path, uint32_t* type, uint32_t* number) {
  platform::Host& host = platform::host();
  platform::DeviceNumber found;
  if (host.storage().interfaceDeviceNumber(path, &found) != 0) {
    // Not an interface path: open the device itself.
    platform::NativeHandle handle = platform::kInvalidHandle;
    if (host.deviceIo().open(path, &handle) != 0) return false;
    // The status is kept so that the handle is closed before a failure returns. The outputs are
    // written only on success.
    const int32_t status = host.deviceIo().deviceNumber(handle, &found);
    (void)host.deviceIo().close(handle);
    if (status != 0) return false;
  }
  *type = found.deviceType;
  *number = found.deviceNumber;
  return true;
}

namespace {

std::string joinedNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    if (!name.empty()) text += (text.empty() ? "" : " ") + name;
  return text;
}

}  // namespace

void fillDeviceIds(Dlist::DEVICE_INF& dev) {
  uint32_t type = 0;
  const int32_t number = parseDeviceNumber(dev.userDataString(Dlist::KEY_DEVICE_PATH), &type);
  // Without a usable path the record stays as it was.
  if (number < 0 || (type != FILE_DEVICE_DISK && type != FILE_DEVICE_CD_ROM)) return;
  platform::Host& host = platform::host();
  const auto cls = type == FILE_DEVICE_DISK ? platform::kInterfaceDisk : platform::kInterfaceCdRom;
  for (const platform::StorageInterface& iface : host.storage().presentOf(cls)) {
    if (iface.deviceType != type || iface.deviceNumber != uint32_t(number)) continue;
    platform::DeviceNode node;
    // The node id stands in when the tree has no properties for the node or an empty instance id.
    dev.setUserData(Dlist::KEY_INSTANCE_ID,
                    host.usbTree().nodeProperties(iface.nodeId, &node) && !node.instanceId.empty()
                        ? node.instanceId
                        : iface.nodeId);
    // Without a parent the key is not written here; bridgeDiskPath reads a missing one as empty
    // and keeps the path it has.
    std::string parentId;
    if (host.usbTree().parent(iface.nodeId, &parentId))
      dev.setUserData(Dlist::KEY_PARENT_INSTANCE_ID, parentId);
    // ENUM_DEVICE finds the listed record of a removed device by this path.
    dev.setUserData(Dlist::KEY_INTERFACE_PATH, iface.path);
    dev.setUserData(Dlist::KEY_USB_DISK, uint32_t{iface.usb ? 1u : 0u});
    dev.setUserData(Dlist::KEY_USB_PORT, iface.usbPort);
    dev.setUserData(Dlist::KEY_LINUX_NAMES, joinedNames({iface.genericNode, iface.blockNode}));
    dev.setUserData(Dlist::KEY_BY_PATH, joinedNames(iface.byPathLinks));
  }
}
