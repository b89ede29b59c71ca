#include "sim_volume_control.h"

#include <filesystem>

#include "platform/sim_host.h"
#include "platform/win_error.h"

namespace platform {
namespace {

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
  if (move_) {
    // What the cache holds for the medium goes over the bus now.
    const uint64_t now = bytesIn(mountPoint);
    uint64_t written = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      uint64_t& flushed = flushedBytes_[index];
      written = now > flushed ? now - flushed : 0;
      flushed = now;
    }
    move_(index, written);
  }
  return 0;
}

int32_t SimVolumeControl::release(const std::string& mountPoint, bool* unmounted, std::string* error) {
  *unmounted = false;
  size_t index = 0;
  if (!bridgeAt(mountPoint, &index)) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!mountedByUs_[index]) return 0;
  if (const int32_t code = unmountFault_) {
    *error = mountPoint + ": unmount failed (error " + std::to_string(code) + ")";
    return code;
  }
  mountedByUs_[index] = false;
  ++unmounts_[index];
  *unmounted = true;
  return 0;
}

void SimVolumeControl::noteMounted(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  mountedByUs_[index] = true;
}

size_t SimVolumeControl::unmounts(size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = unmounts_.find(index);
  return found == unmounts_.end() ? 0 : found->second;
}

}  // namespace platform
