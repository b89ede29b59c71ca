// StorageInterfaces of the Linux backend. Disks and CD-ROM drives are the
// SCSI devices that have a generic node, named "\\.\physicaldrive<n>" and
// "\\.\cdrom<n>" after it; volumes are their mounted partitions (or whole-
// disk file systems), named by their device node.
#pragma once

#include "platform/storage_interfaces.h"
#include "sysfs.h"

namespace platform::linuxbackend {

class LinuxStorageInterfaces : public StorageInterfaces {
 public:
  explicit LinuxStorageInterfaces(LinuxPaths paths) : paths_(std::move(paths)) {}
  std::vector<StorageInterface> present() override;
  std::vector<StorageInterface> presentOf(InterfaceClass interfaceClass) override;
  int32_t interfaceDeviceNumber(const std::string& interfacePath, DeviceNumber* out) override;
  int32_t volumeMountPoint(const std::string& volumeInterfacePath, std::string* mountPoint) override;
  int32_t volumeInfo(const std::string& mountPoint, VolumeInfo* out) override;
  std::vector<MountedFileSystem> mountedFileSystems(const DeviceNumber& device) override;

 private:
  std::vector<StorageInterface> volumes();

  LinuxPaths paths_;
};

}  // namespace platform::linuxbackend
