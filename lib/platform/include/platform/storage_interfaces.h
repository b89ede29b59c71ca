// Storage interfaces present on the host: the disks and CD-ROM drives that
// the program may open, with the path that DeviceIo::open takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct StorageInterface {
  std::string path;       // what DeviceIo::open takes
  uint32_t deviceType = 7;  // 7 disk, 2 CD-ROM
  uint32_t deviceNumber = 0;
  bool usb = false;  // reached over USB
};

class StorageInterfaces {
 public:
  virtual ~StorageInterfaces() = default;
  // The disk and CD-ROM interfaces present now, ordered by device number.
  virtual std::vector<StorageInterface> present() = 0;
};

}  // namespace platform
