// Device I/O on the simulated bench: handles name a bench slot's disk or
// CD-ROM (by device path or interface path), and every pass-through
// request runs one command on that unit of the slot's bridge.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "bench_slot.h"
#include "platform/device_io.h"
#include "shared_bus.h"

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

  // The bench's shared links (their bandwidth, and for each slot the links
  // it reaches its controller through): from now on a command's data takes
  // its share of them. Without a call, or for a slot whose path has no
  // shared link, a command's data moves at its own link's rate.
  void shareLinks(const std::vector<uint64_t>& linkBytesPerSecond, std::vector<std::vector<size_t>> slotLinks);
  // Moves `bytes` of slot `index` over its links (data written back from
  // the host's cache, for example); returns at once without shared links.
  void moveData(size_t index, uint64_t bytes);
  // The bytes of slot `index` that have crossed its shared links so far
  // (commands' data and moved data); 0 without shared links.
  uint64_t busBytes(size_t index) const;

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

  // The data time of a command of `bytes` on `slot` at `ownRate`: shared
  // with the other transfers on its links, or its own.
  void dataTime(const BenchSlot& slot, uint64_t bytes, uint64_t ownRate, std::chrono::microseconds own);

  Bench& bench_;
  std::unique_ptr<SharedBus> bus_;
  std::map<const BenchSlot*, std::vector<size_t>> links_;  // slots with shared links only
  mutable std::mutex busBytesMutex_;
  std::map<const BenchSlot*, uint64_t> busBytes_;
  std::mutex handlesMutex_;
  std::map<NativeHandle, OpenHandle> handles_;
  NativeHandle nextHandle_ = 0x100;
};

}  // namespace platform
