/*
 * Finds the mounted volumes of one device by filtering the volume interfaces on device type and
 * number.
 */
#include "platform/storage_interfaces.h"

namespace platform {

std::vector<MountedFileSystem> StorageInterfaces::mountedFileSystems(const DeviceNumber& device) {
  std::vector<MountedFileSystem> found;
  for (const StorageInterface& volume : presentOf(kInterfaceVolume)) {
    if (volume.deviceType != device.deviceType || volume.deviceNumber != device.deviceNumber) continue;
    MountedFileSystem entry;
    entry.device = volume.path;
    // A volume whose mount point cannot be had is left out.
    if (volumeMountPoint(volume.path, &entry.mountPoint) != 0) continue;
    VolumeInfo info;
    // A failed query still lists the volume, with fileSystem as MountedFileSystem initialises it.
    if (volumeInfo(entry.mountPoint, &info) == 0) entry.fileSystem = info.fileSystem;
    found.push_back(std::move(entry));
  }
  return found;
}

}  // namespace platform
