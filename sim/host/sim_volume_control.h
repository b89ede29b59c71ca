// Flushing and unmounting on the simulated bench. The bench's volumes are
// folders that need no flushing; what the bench adds is a record of the
// unmounts and the faults a real station can meet (a flush or an unmount
// that fails).
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/volume_files.h"

namespace platform {

class SimHost;

class SimVolumeControl : public VolumeControl {
 public:
  explicit SimVolumeControl(SimHost& host) : host_(host) {}
  int32_t flush(const std::string& mountPoint, std::string* error) override;
  int32_t release(const std::string& mountPoint, bool* unmounted, std::string* error) override;

  // The bench's formatter mounted bridge `index`'s volume.
  void noteMounted(size_t index);
  // A flush moves the bytes written to the volume since the last one over
  // the bridge's USB links, through `move` (set once, before use).
  void onFlush(std::function<void(size_t index, uint64_t bytes)> move) { move_ = std::move(move); }
  size_t unmounts(size_t index) const;
  void setFaults(int32_t flushCode, int32_t unmountCode) {
    flushFault_ = flushCode;
    unmountFault_ = unmountCode;
  }

 private:
  // The bridge whose volume is mounted at `mountPoint`; false for none.
  bool bridgeAt(const std::string& mountPoint, size_t* index) const;

  SimHost& host_;
  std::atomic<int32_t> flushFault_{0};
  std::atomic<int32_t> unmountFault_{0};
  mutable std::mutex mutex_;
  std::map<size_t, bool> mountedByUs_;
  std::map<size_t, size_t> unmounts_;
  std::function<void(size_t, uint64_t)> move_;
  std::map<size_t, uint64_t> flushedBytes_;  // bytes in the volume at its last flush
};

}  // namespace platform
