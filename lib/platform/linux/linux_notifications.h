// DeviceNotifications of the Linux backend. A libudev monitor (subsystems
// block and scsi_generic) and the mount table (which signals a change with
// POLLPRI) are joined in one epoll descriptor: that is the descriptor the
// user-interface thread watches. take() reads both and hands the changes
// of the started classes over.
#pragma once

#include <mutex>

#include "change_tracker.h"
#include "platform/device_notifications.h"
#include "sysfs.h"

struct udev;
struct udev_monitor;

namespace platform::linuxbackend {

class LinuxDeviceNotifications : public DeviceNotifications {
 public:
  explicit LinuxDeviceNotifications(LinuxPaths paths);
  ~LinuxDeviceNotifications() override;
  LinuxDeviceNotifications(const LinuxDeviceNotifications&) = delete;
  LinuxDeviceNotifications& operator=(const LinuxDeviceNotifications&) = delete;

  [[nodiscard]] int32_t start(uint32_t mask) override;
  [[nodiscard]] int32_t stop(uint32_t mask) override;
  uint32_t mask() const override;
  int readyDescriptor() const override { return epoll_; }
  std::vector<DeviceChange> take() override;

 private:
  // Opens the monitor and the mount table on the first start. 0 or an error code.
  int32_t openSources();
  // Reads every pending event into `out` (all classes).
  void collect(std::vector<DeviceChange>* out);

  LinuxPaths paths_;
  mutable std::mutex mutex_;
  ChangeTracker tracker_;
  uint32_t mask_ = 0;
  int epoll_ = -1;
  int mountTable_ = -1;
  struct udev* udev_ = nullptr;
  struct udev_monitor* monitor_ = nullptr;
};

}  // namespace platform::linuxbackend
