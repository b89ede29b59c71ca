/*
 * Turns udev events and mount table changes into a list of device changes, filtered by the classes
 * the caller has started. The first start() opens the sources and throws away what is already
 * pending; from then on the epoll descriptor becomes readable on news, and take() drains both
 * sources through the tracker. The mutex guards the mask, the sources and the tracker, so these
 * calls may come from different threads.
 */
#include "linux_notifications.h"

#include <fcntl.h>
#include <libudev.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

#include "errno_map.h"
#include "platform/win_error.h"

namespace platform::linuxbackend {
namespace {

constexpr uint32_t kAllClasses = kInterfaceDisk | kInterfaceCdRom | kInterfaceVolume;
constexpr int kMaxEventsPerTake = 4096;  // a burst larger than this waits for the next take

std::string text(const char* value) { return value ? value : ""; }

}  // namespace

LinuxDeviceNotifications::LinuxDeviceNotifications(LinuxPaths paths)
    : paths_(std::move(paths)), tracker_(paths_) {
  // A failure here is kept as -1 and reported by the first start().
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
}

LinuxDeviceNotifications::~LinuxDeviceNotifications() {
  if (monitor_) udev_monitor_unref(monitor_);
  if (udev_) udev_unref(udev_);
  if (mountTable_ >= 0) ::close(mountTable_);
  if (epoll_ >= 0) ::close(epoll_);
}

int32_t LinuxDeviceNotifications::openSources() {
  // The monitor pointer doubles as the "already open" mark, so the failure paths below set it back
  // to null and a later start() can try again.
  if (monitor_) return kErrorSuccess;
  if (epoll_ < 0) return kErrorOutOfMemory;
  udev_ = udev_new();
  if (!udev_) return kErrorOutOfMemory;
  // The "udev" source delivers an event after the udev daemon has handled it, so its rules have
  // already run for the device.
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  if (!monitor_) {
    // Saved first, because the clean-up calls may change errno.
    const int err = errno;
    udev_unref(udev_);
    udev_ = nullptr;
    return errorFromErrno(err ? err : ENOMEM, ErrnoSource::Request);
  }
  udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", nullptr);
  udev_monitor_filter_add_match_subsystem_devtype(monitor_, "scsi_generic", nullptr);
  int status = udev_monitor_enable_receiving(monitor_);
  epoll_event event{};
  event.events = EPOLLIN;
  if (status >= 0) status = ::epoll_ctl(epoll_, EPOLL_CTL_ADD, udev_monitor_get_fd(monitor_), &event);
  if (status < 0) {
    const int err = errno;
    udev_monitor_unref(monitor_);
    monitor_ = nullptr;
    udev_unref(udev_);
    udev_ = nullptr;
    return errorFromErrno(err ? err : EIO, ErrnoSource::Request);
  }
  // The mount table wakes its pollers with POLLPRI when a mount comes or
  // goes. Without it (a file that cannot be polled) volumes are still
  // compared at every take.
  mountTable_ = ::open(paths_.mountTable.c_str(), O_RDONLY | O_CLOEXEC);
  if (mountTable_ >= 0) {
    epoll_event mountEvent{};
    mountEvent.events = EPOLLPRI;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, mountTable_, &mountEvent) < 0) {
      ::close(mountTable_);
      mountTable_ = -1;
    }
  }
  // The tracker starts afresh only once the sources are listening, so a change during the opening
  // is not lost between the two.
  tracker_.reset();
  return kErrorSuccess;
}

void LinuxDeviceNotifications::collect(std::vector<DeviceChange>* out) {
  // The readiness is cleared by reading: the monitor's queue is emptied,
  // and the mount table's POLLPRI is taken by epoll_wait.
  epoll_event events[4];
  (void)::epoll_wait(epoll_, events, 4, 0);
  // The monitor is watched level-triggered, so events left over after the limit keep the
  // descriptor ready.
  for (int count = 0; monitor_ && count < kMaxEventsPerTake; ++count) {
    struct udev_device* device = udev_monitor_receive_device(monitor_);
    if (!device) break;
    tracker_.deviceEvent(text(udev_device_get_action(device)), text(udev_device_get_subsystem(device)),
                         text(udev_device_get_sysname(device)), out);
    udev_device_unref(device);
  }
  tracker_.volumesChanged(out);
}

int32_t LinuxDeviceNotifications::start(uint32_t mask) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const int32_t status = openSources()) return status;
  // Whatever happened before the start is not announced.
  std::vector<DeviceChange> before;
  collect(&before);
  // Adds to the classes already started; bits outside the known classes are dropped.
  mask_ |= mask & kAllClasses;
  return kErrorSuccess;
}

int32_t LinuxDeviceNotifications::stop(uint32_t mask) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The sources stay open, so the descriptor can still wake its watcher after a stop.
  mask_ &= ~mask;
  return kErrorSuccess;
}

uint32_t LinuxDeviceNotifications::mask() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mask_;
}

std::vector<DeviceChange> LinuxDeviceNotifications::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<DeviceChange> all;
  std::vector<DeviceChange> announced;
  if (!monitor_) return announced;
  collect(&all);
  for (DeviceChange& change : all) {
    // Changes of classes not started have been read and are discarded, so a later start does not
    // bring them up.
    if (mask_ & change.interfaceClass) announced.push_back(std::move(change));
  }
  return announced;
}

}  // namespace platform::linuxbackend
