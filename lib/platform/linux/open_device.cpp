/*
 * Maps numeric handles to shared open devices under a lock. A device that is removed while another
 * thread still holds it from find() stays alive until the last holder lets go.
 */
#include "open_device.h"

#include <unistd.h>

namespace platform::linuxbackend {

OpenDevice::~OpenDevice() {
  // The exchange leaves -1 behind, so a descriptor is taken for closing only once.
  const int descriptor = fd.exchange(-1);
  if (descriptor >= 0) ::close(descriptor);
}

NativeHandle HandleTable::add(std::shared_ptr<OpenDevice> device) {
  std::lock_guard<std::mutex> lock(mutex_);
  const NativeHandle handle = next_++;
  devices_.emplace(handle, std::move(device));
  return handle;
}

std::shared_ptr<OpenDevice> HandleTable::find(NativeHandle handle) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = devices_.find(handle);
  return it == devices_.end() ? nullptr : it->second;
}

std::shared_ptr<OpenDevice> HandleTable::remove(NativeHandle handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = devices_.find(handle);
  // An unknown or already removed handle gives null.
  if (it == devices_.end()) return nullptr;
  std::shared_ptr<OpenDevice> device = std::move(it->second);
  devices_.erase(it);
  return device;
}

}  // namespace platform::linuxbackend
