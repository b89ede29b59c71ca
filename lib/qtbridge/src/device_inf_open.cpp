// The timed open lock of a device record.
#include <chrono>
#include <thread>

#include "bridge/log.h"
#include "qtbridge/disklist.h"

namespace Dlist {
namespace {

// Takes `lock` within `ms` milliseconds, trying every millisecond.
bool lockWithin(std::mutex& lock, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!lock.try_lock()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

DEVICE_INF& DEVICE_INF::open_fd() {
  const uint32_t self = currentThreadNumber();
  // Only the owner's nested open may use the open handle: another thread
  // could see it closed (and its number reused) under its feet.
  if (owner_thread.load() == self && !is_invalid()) {
    BL_LOG(LOG_DEBUG, "fd already opend.");
    return *this;
  }
  if (!lockWithin(open_lock, kOpenWaitMs)) {
    BL_LOG(LOG_DEBUG, "Acquire mutex fail.");
    return *this;
  }
  const std::string path = userDataString(KEY_DEVICE_PATH);
  if (open(path.c_str()) == 0 && !is_invalid()) {
    owner_thread.store(self);
  } else {
    open_lock.unlock();
  }
  return *this;
}

int32_t DEVICE_INF::close_fd() {
  if (owner_thread.load() != currentThreadNumber()) return 0;
  // The owner gives the record up in every case below, so a second close
  // on this thread is a no-op instead of unlocking a lock it no longer holds.
  if (is_invalid()) {
    BL_LOG(LOG_DEBUG, "fd is invalid prior to close.");
    owner_thread.store(0);
    open_lock.unlock();
    return 0;
  }
  const int32_t result = close();
  if (result == 0) {
    owner_thread.store(0);
    open_lock.unlock();
  }
  return result;
}

}  // namespace Dlist
