// Turns what the kernel reports (udev events of the block and scsi_generic
// subsystems, changes of the mount table) into disk, CD-ROM and volume
// arrivals and removals, in the order they happened. It remembers what is
// present, because a removed device can no longer be asked what it was.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/device_notifications.h"
#include "sysfs.h"

namespace platform::linuxbackend {

class ChangeTracker {
 public:
  explicit ChangeTracker(LinuxPaths paths) : paths_(std::move(paths)) {}

  // Takes what is present now as known, announcing nothing.
  void reset();
  // One udev event: `action` "add", "remove", ... of device `sysname`
  // ("sg3", "sdb1") in `subsystem`. Appends the changes it means.
  void deviceEvent(const std::string& action, const std::string& subsystem, const std::string& sysname,
                   std::vector<DeviceChange>* out);
  // Compares the mounted volumes with the last look (a volume mounted
  // again is a removal and an arrival). Appends the changes.
  void volumesChanged(std::vector<DeviceChange>* out);

 private:
  LinuxPaths paths_;
  std::map<uint32_t, InterfaceClass> drives_;  // sg index -> disk or CD-ROM
  std::map<std::string, uint32_t> volumes_;     // volume path -> mount id
};

}  // namespace platform::linuxbackend
