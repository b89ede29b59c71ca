// DeviceIo of the Linux backend: SCSI generic nodes driven with SG_IO.
#pragma once

#include "open_device.h"
#include "platform/device_io.h"
#include "sysfs.h"

namespace platform::linuxbackend {

class LinuxDeviceIo : public DeviceIo {
 public:
  explicit LinuxDeviceIo(LinuxPaths paths) : paths_(std::move(paths)) {}

  [[nodiscard]] int32_t open(const std::string& path, NativeHandle* handle) override;
  [[nodiscard]] int32_t close(NativeHandle handle) override;
  [[nodiscard]] int32_t queryAdapter(NativeHandle handle, AdapterProperties* out) override;
  [[nodiscard]] int32_t sendBuffered(NativeHandle handle, ScsiPassThroughBuffered& request) override;
  [[nodiscard]] int32_t sendDirect(NativeHandle handle, ScsiPassThroughDirect& request) override;
  [[nodiscard]] int32_t deviceNumber(NativeHandle handle, DeviceNumber* out) override;

  // Tests: closes the descriptor behind an open handle, as if the device had
  // gone away underneath it; the handle itself stays open.
  void closeDescriptorForTest(NativeHandle handle);

 private:
  LinuxPaths paths_;
  HandleTable handles_;
};

}  // namespace platform::linuxbackend
