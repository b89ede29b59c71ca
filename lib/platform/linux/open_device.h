// One opened device and the table that hands out handles for them.
// Handles are never reused, so a closed or unknown handle is recognised as
// such instead of reaching whatever file descriptor now has its number; and
// a request in flight keeps its descriptor open even if another thread
// closes the handle meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/device_io.h"

namespace platform::linuxbackend {

struct OpenDevice {
  explicit OpenDevice(int descriptor) : fd(descriptor) {}
  ~OpenDevice();
  OpenDevice(const OpenDevice&) = delete;
  OpenDevice& operator=(const OpenDevice&) = delete;

  std::atomic<int> fd;
  bool scsiGeneric = false;  // a SCSI generic character device
  uint32_t sgIndex = 0;      // its N of /dev/sgN
};

class HandleTable {
 public:
  NativeHandle add(std::shared_ptr<OpenDevice> device);
  // Null for a handle that is not open.
  std::shared_ptr<OpenDevice> find(NativeHandle handle) const;
  // Removes and returns the device; null for a handle that is not open.
  std::shared_ptr<OpenDevice> remove(NativeHandle handle);

 private:
  mutable std::mutex mutex_;
  std::map<NativeHandle, std::shared_ptr<OpenDevice>> devices_;
  NativeHandle next_ = 1;
};

}  // namespace platform::linuxbackend
