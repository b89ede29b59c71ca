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

 private:
  LinuxPaths paths_;
};

}  // namespace platform::linuxbackend
