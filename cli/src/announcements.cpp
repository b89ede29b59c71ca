/*
 * Turns the hot-plug object's signals into blocking calls: searchNow and waitFor each run a local
 * event loop until a signal, or in waitFor also a timer, quits it. The constructor makes sure of
 * the Qt application before creating the object. waitForBridgeArrival builds on waitFor, with
 * wait_for_bridge as its fallback.
 */
#include "announcements.h"

#include <QEventLoop>
#include <QTimer>

#include "bridge/bridge_return.h"
#include "platform/host.h"
#include "qt_app.h"
#include "qtbridge/enum_device.h"

namespace cli {

Announcements::Announcements(uint32_t mask) {
  ensureQtApplication();
  hotplug_ = std::make_unique<ENUM_DEVICE>();
  // Bits 0 and 1 are stripped: the default 3 starts nothing here, 7 passes on 4.
  if (mask & ~3u) hotplug_->start_device_notify(mask & ~3u);
}

Announcements::~Announcements() = default;

void Announcements::searchNow() {
  QEventLoop loop;
  QObject::connect(hotplug_.get(), &ENUM_DEVICE::diskList_isReady, &loop, &QEventLoop::quit);
  hotplug_->on_searchDevice_triggered();
  loop.exec();
}

bool Announcements::waitFor(const std::function<bool(const Dlist::DEVICE_INF&, bool)>& accept,
                            int64_t timeoutMs) {
  QEventLoop loop;
  bool accepted = false;
  auto handle = [&](const Dlist::DEVICE_INF& dev, bool arrival) {
    // An announcement delivered after the accepted one must not reach `accept`, which may
    // overwrite its result.
    if (accepted || !accept(dev, arrival)) return;
    accepted = true;
    loop.quit();
  };
  // With the loop as context, the connections end before the locals the lambdas capture go away.
  QObject::connect(hotplug_.get(), &ENUM_DEVICE::send_Device_Arrival, &loop,
                   [&](Dlist::DEVICE_INF dev) { handle(dev, true); });
  QObject::connect(hotplug_.get(), &ENUM_DEVICE::send_Device_Removal, &loop,
                   [&](Dlist::DEVICE_INF dev) { handle(dev, false); });
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  // QTimer takes int milliseconds, so 3000000000 is cut to 2147483647.
  if (timeoutMs >= 0) timer.start(int(std::min<int64_t>(timeoutMs, INT32_MAX)));
  loop.exec();
  return accepted;
}

bool waitForBridgeArrival(Announcements& announcements, uint32_t trackId, int64_t timeoutMs, std::string* path) {
  // A backend that announces nothing: the bridge is looked for instead.
  if (platform::host().notifications().readyDescriptor() < 0)
    return wait_for_bridge(trackId, uint32_t(std::min<int64_t>(timeoutMs, UINT32_MAX)), path) == 0;
  return announcements.waitFor(
      [&](const Dlist::DEVICE_INF& dev, bool arrival) {
        if (!arrival || dev.userDataNumber(Dlist::KEY_TRACK_ID) != trackId) return false;
        *path = dev.userDataString(Dlist::KEY_DEVICE_PATH);
        return !path->empty();
      },
      timeoutMs);
}

}  // namespace cli
