// StorageInterfaces of the Linux backend: the disks and CD-ROM drives that
// have a SCSI generic node, named the way the rest of the program opens them.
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

 private:
  LinuxPaths paths_;
};

}  // namespace platform::linuxbackend
