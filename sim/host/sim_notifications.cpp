/*
 * Turns arrivals and removals of simulated device interfaces into a queue that a consumer can wait
 * on through an eventfd. The announce functions feed queue(), which drops a change whose class is
 * not in the mask, and take() hands over the whole queue at once. One mutex guards the mask and
 * the queue, and the eventfd is written and read under it too, so its readiness changes together
 * with the queue.
 */
#include "sim_notifications.h"

#include <sys/eventfd.h>

#include <algorithm>
#include <unistd.h>

#include "bench_nodes.h"
#include "platform/win_error.h"

namespace platform {
namespace {

constexpr uint32_t kAllClasses = kInterfaceDisk | kInterfaceCdRom | kInterfaceVolume;

}  // namespace

SimNotifications::SimNotifications() : eventFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SimNotifications::~SimNotifications() {
  if (eventFd_ >= 0) close(eventFd_);
}

int32_t SimNotifications::start(uint32_t mask) {
  if (mask & ~kAllClasses) return kErrorInvalidParameter;
  if (eventFd_ < 0) return kErrorOutOfMemory;
  std::function<void()> first;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mask_ == 0 && mask != 0) first = std::move(firstStart_);
    mask_ |= mask;
  }
  // Run after the lock is released: mutex_ is not recursive, so a callback that announces a device
  // would otherwise lock it twice.
  if (first) first();
  return kErrorSuccess;
}

int32_t SimNotifications::stop(uint32_t mask) {
  if (mask & ~kAllClasses) return kErrorInvalidParameter;
  std::lock_guard<std::mutex> lock(mutex_);
  // Changes already queued for these classes stay queued, and the next take() still returns them.
  mask_ &= ~mask;
  return kErrorSuccess;
}

uint32_t SimNotifications::mask() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mask_;
}

std::vector<DeviceChange> SimNotifications::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<DeviceChange> changes(queued_.begin(), queued_.end());
  queued_.clear();
  uint64_t count = 0;
  if (eventFd_ >= 0) (void)!read(eventFd_, &count, sizeof count);  // clears the readiness
  return changes;
}

void SimNotifications::queue(bool arrival, InterfaceClass cls, const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!(mask_ & cls)) return;
  queued_.push_back({arrival, cls, path});
  const uint64_t one = 1;
  // Only the change that makes the queue non-empty writes, so three changes in a row cost one
  // write and the single read in take() resets the counter.
  if (queued_.size() == 1 && eventFd_ >= 0) (void)!write(eventFd_, &one, sizeof one);
}

void SimNotifications::announceSlot(const BenchSlot& slot, bool arrival) {
  // Arrivals go from the disk up to its volume, removals the other way.
  std::vector<std::pair<InterfaceClass, std::string>> order;
  if (slot.hasDisk()) order.push_back({kInterfaceDisk, diskInterfacePath(slot)});
  // A unit with cdromAnnouncedAt set is skipped here; its arrival goes through announceCdRom().
  if (slot.hasCdRom() && !slot.cdromAnnouncedAt) order.push_back({kInterfaceCdRom, cdromInterfacePath(slot)});
  if (slot.hasVolume()) order.push_back({kInterfaceVolume, volumeInterfacePath(slot)});
  if (!arrival) std::reverse(order.begin(), order.end());
  for (const auto& [cls, path] : order) queue(arrival, cls, path);
}

void SimNotifications::announceCdRom(const BenchSlot& slot) {
  queue(true, kInterfaceCdRom, cdromInterfacePath(slot));
}

void SimNotifications::announceVolume(const BenchSlot& slot, bool arrival) {
  queue(arrival, kInterfaceVolume, volumeInterfacePath(slot));
}

}  // namespace platform
