/*
 * Lists disks, CD-ROM drives and mounted volumes as storage interfaces and answers questions about
 * them. Nothing is cached: each call reads the system again, so two calls can differ when a device
 * comes or goes between them. Disks and CD-ROM drives are numbered by their generic node, and that
 * number links a volume to its device.
 */
#include "linux_storage.h"

#include <fstream>
#include <sstream>

#include "../src/no_discovery.h"
#include "block_devices.h"
#include "device_path.h"
#include "platform/win_error.h"
#include "user_names.h"
#include "volume_facts.h"
#include "volume_table.h"

namespace platform::linuxbackend {

std::vector<StorageInterface> LinuxStorageInterfaces::present() {
  std::vector<StorageInterface> found;
  for (const ScsiGenericNode& node : Sysfs(paths_.sys).scsiGenericNodes()) {
    const auto type = deviceTypeOfScsiType(node.scsiType);
    // SCSI types without a matching device type are left out altogether.
    if (!type) continue;
    StorageInterface entry;
    // Stored in lower case, since lookups lower the caller's path before comparing. What is not a
    // disk takes the CD-ROM name here and the CD-ROM class below.
    entry.path = lowerCase(*type == kDeviceTypeDisk ? physicalDriveName(node.index) : cdromName(node.index));
    entry.deviceType = *type;
    entry.deviceNumber = node.index;
    entry.usb = node.usb;
    entry.usbId = node.usbId;
    entry.interfaceClass = *type == kDeviceTypeDisk ? kInterfaceDisk : kInterfaceCdRom;
    entry.nodeId = node.node;
    addUserNames(paths_, node.index, node.node, &entry);
    found.push_back(std::move(entry));
  }
  return found;
}

std::vector<StorageInterface> LinuxStorageInterfaces::volumes() {
  std::vector<StorageInterface> found;
  for (const Volume& volume : listVolumes(paths_)) {
    StorageInterface entry;
    entry.path = volume.path;
    entry.deviceType = volume.deviceType;
    entry.deviceNumber = volume.deviceNumber;
    entry.usb = Sysfs(paths_.sys).isUsb(volume.deviceNumber);
    entry.interfaceClass = kInterfaceVolume;
    entry.nodeId = volume.nodeId;
    found.push_back(std::move(entry));
  }
  return found;
}

std::vector<StorageInterface> LinuxStorageInterfaces::presentOf(InterfaceClass interfaceClass) {
  // Volumes come from the mount table and are not part of present(), so they need their own
  // branch.
  if (interfaceClass == kInterfaceVolume) return volumes();
  return interfacesOfClass(present(), interfaceClass);
}

int32_t LinuxStorageInterfaces::interfaceDeviceNumber(const std::string& interfacePath, DeviceNumber* out) {
  if (out == nullptr) return kErrorInvalidParameter;
  const std::string path = lowerCase(interfacePath);
  // A Windows-style device name is looked up among disks and CD-ROM drives only; any other path is
  // taken for a volume's device node.
  if (isWindowsDeviceName(path)) return deviceNumberIn(present(), path, out);
  for (const StorageInterface& volume : volumes()) {
    if (lowerCase(volume.path) != path) continue;
    out->deviceType = volume.deviceType;
    out->deviceNumber = volume.deviceNumber;
    return kErrorSuccess;
  }
  return kErrorFileNotFound;
}

int32_t LinuxStorageInterfaces::volumeMountPoint(const std::string& volumeInterfacePath, std::string* mountPoint) {
  if (mountPoint == nullptr) return kErrorInvalidParameter;
  const std::string path = lowerCase(volumeInterfacePath);
  for (const Volume& volume : listVolumes(paths_)) {
    if (lowerCase(volume.path) != path) continue;
    *mountPoint = volume.mount.mountPoint;
    return kErrorSuccess;
  }
  // Also the answer for a partition that exists but is not listed as a volume.
  return kErrorFileNotFound;
}

int32_t LinuxStorageInterfaces::volumeInfo(const std::string& mountPoint, VolumeInfo* out) {
  if (out == nullptr) return kErrorInvalidParameter;
  return readVolumeFacts(paths_, mountPoint, out);
}

std::vector<MountedFileSystem> LinuxStorageInterfaces::mountedFileSystems(const DeviceNumber& device) {
  // The number alone is enough, because disks and CD-ROM drives share one numbering.
  return fileSystemsInUse(paths_, device.deviceNumber);
}

}  // namespace platform::linuxbackend
