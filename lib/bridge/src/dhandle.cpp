/*
 * Wraps a native device handle in a heap-allocated state object. A copy gets its own state but the
 * same handle value, and the device stays open until close() is called.
 */
#include "bridge/dhandle.h"

#include "dhandle_p.h"
#include "platform/host.h"

dHandle::dHandle() : d(new dHandle_p) {}

dHandle::dHandle(const dHandle& other) : d(new dHandle_p) { *this = other; }

dHandle& dHandle::operator=(const dHandle& other) {
  if (this != &other) {
    d->handle = other.d->handle;
    d->srb_type = other.d->srb_type;
    d->alignment = other.d->alignment;
  }
  return *this;
}

dHandle::~dHandle() { delete d; }

int32_t dHandle::open(const char* path) {
  platform::NativeHandle handle = platform::kInvalidHandle;
  const int32_t status = platform::openDevice(path, &handle);
  // A failed open leaves the handle invalid, whatever the platform call stored in it.
  d->handle = status == 0 ? handle : platform::kInvalidHandle;
  return status;
}

int32_t dHandle::close() {
  if (is_invalid()) return -1;
  // The handle is kept when closing fails.
  if (platform::closeDevice(d->handle) != 0) return -1;
  d->handle = platform::kInvalidHandle;
  return 0;
}

bool dHandle::is_invalid() const { return d->handle == 0 || d->handle == platform::kInvalidHandle; }
