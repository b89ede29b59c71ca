// Flushing and unmounting on the simulated bench. The bench's volumes are
// folders that need no flushing; what the bench adds is a record of the
// unmounts, the faults a real station can meet (a flush or an unmount
// that fails) and, on a bench with shared links, the write-back: data
// written to a volume crosses the bridge's USB links while the writer
// goes on, as a host's cache writes it back, and a flush or an unmount
// waits until all of it has.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/volume_files.h"

namespace platform {

class SimHost;

class SimVolumeControl : public VolumeControl {
 public:
  // Unwritten data a volume holds before a writer waits for the write-back,
  // and the piece the write-back moves at a time.
  static constexpr uint64_t kWriteBackLimit = 16u << 20;
  static constexpr uint64_t kWriteBackPiece = 1u << 20;

  explicit SimVolumeControl(SimHost& host) : host_(host) {}
  ~SimVolumeControl() override;
  int32_t flush(const std::string& mountPoint, std::string* error) override;
  int32_t release(const std::string& mountPoint, bool* unmounted, std::string* error) override;
  void wrote(const std::string& mountPoint, uint64_t bytes) override;
  void synced(const std::string& mountPoint) override;

  // The bench's formatter mounted bridge `index`'s volume, a new and empty one.
  void noteMounted(size_t index);
  // Data written to a volume moves over the bridge's USB links through
  // `move` (set once, before use): while it is written, and at a flush or
  // an unmount what is in the volume's folder and was not moved yet.
  void onWriteBack(std::function<void(size_t index, uint64_t bytes)> move) { move_ = std::move(move); }
  size_t unmounts(size_t index) const;
  void setFaults(int32_t flushCode, int32_t unmountCode) {
    flushFault_ = flushCode;
    unmountFault_ = unmountCode;
  }

 private:
  // One volume's data on its way to the medium.
  struct WriteBack {
    uint64_t waiting = 0;  // written, not on the bus yet
    uint64_t moving = 0;   // on the bus now
    uint64_t moved = 0;    // moved since the last flush
    uint64_t flushed = 0;  // bytes in the volume's folder at the last flush
    std::thread mover;
  };

  // The bridge whose volume is mounted at `mountPoint`; false for none.
  bool bridgeAt(const std::string& mountPoint, size_t* index) const;
  // Volume `index`'s mover: puts what is written on the bus, a piece at a time.
  void moveWritten(size_t index);
  // Waits until nothing written to the volume is off the bus. Called with `lock` on mutex_.
  void drain(std::unique_lock<std::mutex>& lock, const WriteBack& volume);
  // Everything written to the volume at `mountPoint` goes on the bus; returns once it has.
  void writeOut(size_t index, const std::string& mountPoint);

  SimHost& host_;
  std::atomic<int32_t> flushFault_{0};
  std::atomic<int32_t> unmountFault_{0};
  mutable std::mutex mutex_;
  std::map<size_t, bool> mountedByUs_;
  std::map<size_t, size_t> unmounts_;
  std::function<void(size_t, uint64_t)> move_;
  std::condition_variable writeBackChanged_;
  std::map<size_t, WriteBack> writeBack_;
  bool stopping_ = false;
};

}  // namespace platform
