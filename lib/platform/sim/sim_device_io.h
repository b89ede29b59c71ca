// Device I/O on the simulated bench: handles name a bench slot's disk or
// CD-ROM (by device path or interface path), and every pass-through
// request runs one command on that unit of the slot's bridge.
#pragma once

#include <map>
#include <mutex>

#include "bench_slot.h"
#include "platform/device_io.h"

namespace platform {

class SimDeviceIo : public DeviceIo {
 public:
  explicit SimDeviceIo(Bench& bench);

  int32_t open(const std::string& path, NativeHandle* handle) override;
  int32_t close(NativeHandle handle) override;
  int32_t queryAdapter(NativeHandle handle, AdapterProperties* out) override;
  int32_t sendBuffered(NativeHandle handle, ScsiPassThroughBuffered& request) override;
  int32_t sendDirect(NativeHandle handle, ScsiPassThroughDirect& request) override;
  int32_t deviceNumber(NativeHandle handle, DeviceNumber* out) override;

 private:
  struct OpenHandle {
    BenchSlot* slot;
    uint32_t generation;  // the slot's generation when it was opened
    uint8_t unit;         // 0 the disk, sim::kCdRomUnit the CD-ROM drive
  };
  // The slot of an open handle, or null (and *status) when the handle is
  // unknown or its device has left the bench since it was opened.
  BenchSlot* slotOf(NativeHandle handle, int32_t* status, uint8_t* unit = nullptr);
  int32_t send(NativeHandle handle, ScsiPassThrough& spt, uint8_t* data, PassThroughForm form);

  Bench& bench_;
  std::mutex handlesMutex_;
  std::map<NativeHandle, OpenHandle> handles_;
  NativeHandle nextHandle_ = 0x100;
};

}  // namespace platform
