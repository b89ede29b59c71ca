// Device I/O of the OS layer: open a device by path and send it SCSI
// pass-through requests. Every function returns 0 or a code of win_error.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pass_through.h"

namespace platform {

using NativeHandle = intptr_t;
constexpr NativeHandle kInvalidHandle = -1;

// The storage device number of an opened disk or CD-ROM.
struct DeviceNumber {
  uint32_t deviceType = 0;  // 7 disk, 2 CD-ROM
  uint32_t deviceNumber = 0;
};

class DeviceIo {
 public:
  virtual ~DeviceIo() = default;

  // Opens `path` for shared read/write. Missing path: kErrorFileNotFound.
  [[nodiscard]] virtual int32_t open(const std::string& path, NativeHandle* handle) = 0;
  // Closes a handle from open(); kErrorInvalidHandle for an unknown one.
  [[nodiscard]] virtual int32_t close(NativeHandle handle) = 0;
  [[nodiscard]] virtual int32_t queryAdapter(NativeHandle handle, AdapterProperties* out) = 0;
  // One request each. 0 means the request reached the device and completed;
  // its SCSI status is then in spt.scsiStatus and its sense in spt.sense.
  [[nodiscard]] virtual int32_t sendBuffered(NativeHandle handle, ScsiPassThroughBuffered& request) = 0;
  [[nodiscard]] virtual int32_t sendDirect(NativeHandle handle, ScsiPassThroughDirect& request) = 0;
  [[nodiscard]] virtual int32_t deviceNumber(NativeHandle handle, DeviceNumber* out) = 0;
};

}  // namespace platform
