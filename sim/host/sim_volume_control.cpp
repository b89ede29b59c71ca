/*
 * Plays flush and unmount on the bench's folders and charges the bytes written to the USB links
 * through move_. wrote() queues bytes, one mover thread per volume hands them on in pieces, and
 * flush() and release() wait for that queue before sending what the folder gained by other means.
 * mutex_ guards the counters and mount records; one condition variable wakes writers, movers and
 * waiters alike, so each wait tests its own condition. move_ is called without mutex_ held, so a
 * slow transfer does not hold up other volumes.
 */
#include "sim_volume_control.h"

#include <algorithm>
#include <filesystem>

#include "platform/sim_host.h"
#include "platform/win_error.h"

namespace platform {
namespace {

// An error in the walk ends it with the total so far, so a missing folder counts as 0; a file
// whose size cannot be read is merely left out.
uint64_t bytesIn(const std::string& folder) {
  uint64_t total = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) {
      const uint64_t size = it->file_size(sizeError);
      if (!sizeError) total += size;
    }
  }
  return total;
}

}  // namespace

bool SimVolumeControl::bridgeAt(const std::string& mountPoint, size_t* index) const {
  for (size_t i = 0; i < host_.bridgeCount(); ++i) {
    if (host_.volumeFolder(i) == mountPoint && host_.medium(i).hasVolume) {
      *index = i;
      return true;
    }
  }
  return false;
}

SimVolumeControl::~SimVolumeControl() {
  {
    // Set under the lock so that a thread between testing its condition and going to sleep cannot
    // miss the wake-up. The lock is released before the joins, because a mover needs it to see
    // stopping_ and return.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  writeBackChanged_.notify_all();
  for (auto& [index, volume] : writeBack_)
    if (volume.mover.joinable()) volume.mover.join();
}

void SimVolumeControl::wrote(const std::string& mountPoint, uint64_t bytes) {
  size_t index = 0;
  if (!move_ || bytes == 0 || !bridgeAt(mountPoint, &index)) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopping_) return;
  // Adding other volumes does not move a map's elements, so this reference stays valid through the
  // wait below, which gives up the lock.
  WriteBack& volume = writeBack_[index];
  volume.waiting += bytes;
  if (!volume.mover.joinable()) volume.mover = std::thread([this, index] { moveWritten(index); });
  writeBackChanged_.notify_all();
  // Like a host's cache, the volume holds only so much unwritten data.
  writeBackChanged_.wait(lock, [&] { return stopping_ || volume.waiting + volume.moving <= kWriteBackLimit; });
}

void SimVolumeControl::synced(const std::string& mountPoint) {
  size_t index = 0;
  if (!move_ || !bridgeAt(mountPoint, &index)) return;
  std::unique_lock<std::mutex> lock(mutex_);
  drain(lock, writeBack_[index]);
}

void SimVolumeControl::moveWritten(size_t index) {
  std::unique_lock<std::mutex> lock(mutex_);
  WriteBack& volume = writeBack_[index];
  for (;;) {
    writeBackChanged_.wait(lock, [&] { return stopping_ || volume.waiting > 0; });
    if (stopping_) return;
    const uint64_t piece = std::min(volume.waiting, kWriteBackPiece);
    // Both counters change under one lock, so drain() cannot find them at 0 while a piece is on
    // its way. 2.5 MiB waiting goes as 1, 1 and 0.5 MiB.
    volume.waiting -= piece;
    volume.moving = piece;
    lock.unlock();
    move_(index, piece);
    lock.lock();
    volume.moving = 0;
    volume.moved += piece;
    writeBackChanged_.notify_all();
  }
}

void SimVolumeControl::drain(std::unique_lock<std::mutex>& lock, const WriteBack& volume) {
  writeBackChanged_.wait(lock, [&] { return stopping_ || (volume.waiting == 0 && volume.moving == 0); });
}

void SimVolumeControl::writeOut(size_t index, const std::string& mountPoint) {
  if (!move_) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    drain(lock, writeBack_[index]);
  }
  // What reached the folder some other way than through wrote() (a file
  // written directly) goes now.
  const uint64_t now = bytesIn(mountPoint);
  uint64_t outstanding = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    WriteBack& volume = writeBack_[index];
    // With 10 MiB flushed, 17 MiB in the folder now and 5 MiB moved, 7 were added and 2 are
    // outstanding. A folder that shrank gives 0 instead of wrapping around.
    const uint64_t added = now > volume.flushed ? now - volume.flushed : 0;
    outstanding = added > volume.moved ? added - volume.moved : 0;
    volume.flushed = now;
    volume.moved = 0;
  }
  move_(index, outstanding);
}

int32_t SimVolumeControl::flush(const std::string& mountPoint, std::string* error) {
  size_t index = 0;
  if (!bridgeAt(mountPoint, &index)) {
    *error = mountPoint + ": no volume is mounted there";
    return kErrorFileNotFound;
  }
  if (const int32_t code = flushFault_) {
    *error = mountPoint + ": writing the volume's data to the medium failed (error " + std::to_string(code) + ")";
    return code;
  }
  writeOut(index, mountPoint);
  return 0;
}

int32_t SimVolumeControl::release(const std::string& mountPoint, bool* unmounted, std::string* error) {
  *unmounted = false;
  size_t index = 0;
  if (!bridgeAt(mountPoint, &index)) return 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A volume not noted by noteMounted() is left alone: success, with *unmounted still false.
    if (!mountedByUs_[index]) return 0;
    // The volume stays marked as mounted, so a later release tries again.
    if (const int32_t code = unmountFault_) {
      *error = mountPoint + ": unmount failed (error " + std::to_string(code) + ")";
      return code;
    }
  }
  // An unmount writes the volume's data out first, as a flush does.
  writeOut(index, mountPoint);
  std::lock_guard<std::mutex> lock(mutex_);
  mountedByUs_[index] = false;
  ++unmounts_[index];
  *unmounted = true;
  return 0;
}

void SimVolumeControl::noteMounted(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  mountedByUs_[index] = true;
  // A new, empty volume: whatever is written to it from now on is new.
  writeBack_[index].flushed = 0;
}

size_t SimVolumeControl::unmounts(size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = unmounts_.find(index);
  return found == unmounts_.end() ? 0 : found->second;
}

}  // namespace platform
