// Device-change notifications of the simulated bench. Slots announce their
// disk, CD-ROM and volume interfaces as they leave and come back; the
// changes of the classes asked for are queued and an eventfd becomes
// readable until they are taken.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "bench_slot.h"
#include "platform/device_notifications.h"

namespace platform {

class SimNotifications : public DeviceNotifications {
 public:
  SimNotifications();
  ~SimNotifications() override;
  SimNotifications(const SimNotifications&) = delete;
  SimNotifications& operator=(const SimNotifications&) = delete;

  int32_t start(uint32_t mask) override;
  int32_t stop(uint32_t mask) override;
  uint32_t mask() const override;
  int readyDescriptor() const override { return eventFd_; }
  std::vector<DeviceChange> take() override;

  // The slot's interfaces arrived or left: disk, CD-ROM, volume on
  // arrival, the other way round on removal. Call with slot.mutex held.
  void announceSlot(const BenchSlot& slot, bool arrival);
  void announceVolume(const BenchSlot& slot, bool arrival);
  // A late CD-ROM unit arrived.
  void announceCdRom(const BenchSlot& slot);
  // Called once, outside any lock, when notifications are first started.
  void onFirstStart(std::function<void()> call) { firstStart_ = std::move(call); }

 private:
  void queue(bool arrival, InterfaceClass cls, const std::string& path);

  mutable std::mutex mutex_;
  uint32_t mask_ = 0;
  std::deque<DeviceChange> queued_;
  int eventFd_ = -1;
  std::function<void()> firstStart_;
};

}  // namespace platform
