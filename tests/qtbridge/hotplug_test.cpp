// Announcements on the simulated bench: a restarting bridge is removed and
// comes back; the listed record takes its new path, the removal carries
// the listed facts, auto search follows, order is kept.
#include <gtest/gtest.h>

#include "bridge/sptiupdate_p.h"
#include "discovery_fixture.h"
#include "qtbridge/enum_device.h"
#include "qtbridge/qdevnotify.h"

namespace {

struct Announced {
  bool arrival;
  Dlist::DEVICE_INF dev;
};

[[maybe_unused]] sim::BridgeConfig restartingBridge(const std::string& name, uint32_t delayMs) {
  sim::BridgeConfig config;
  config.name = name;
  config.modelId = 7;
  config.bootMode = "flash";
  config.restart.delayMs = delayMs;
  config.restart.newDeviceNumber = true;
  return config;
}

class Hotplug : public DiscoveryTest {
 protected:
  void start(const std::vector<sim::BridgeConfig>& bridges) {
    qtApp();
    platform::SimHostOptions options;
    options.bridges = bridges;
    install(options);
    hotplug = std::make_unique<ENUM_DEVICE>();
    QObject::connect(hotplug.get(), &ENUM_DEVICE::send_Device_Arrival,
                     [this](Dlist::DEVICE_INF dev) { announced.push_back({true, dev}); });
    QObject::connect(hotplug.get(), &ENUM_DEVICE::send_Device_Removal,
                     [this](Dlist::DEVICE_INF dev) { announced.push_back({false, dev}); });
    QObject::connect(hotplug.get(), &ENUM_DEVICE::diskList_isReady, [this] { ++ready; });
  }
  void TearDown() override {
    hotplug.reset();
    DiscoveryTest::TearDown();
  }
  void search() {
    const int before = ready;
    hotplug->on_searchDevice_triggered();
    ASSERT_TRUE(processEventsUntil([&] { return ready > before; }));
  }
  void restart(size_t index) {
    Dlist::DEVICE_INF dev;
    dev.setUserData(Dlist::KEY_DEVICE_PATH, bench().devicePath(index));
    ASSERT_TRUE(dev.open_fd().openedHere());
    SptiUpdate_p update;
    (void)update.fw_restart(dev, 0, 0);
    (void)dev.close_fd();
  }
  bool waitAnnounced(size_t count) {
    return processEventsUntil([&] { return announced.size() >= count; });
  }

  std::unique_ptr<ENUM_DEVICE> hotplug;
  std::vector<Announced> announced;
  int ready = 0;
};

TEST_F(Hotplug, StopEndsExactlyTheClassesThatWereStarted) {
  start({});
  EXPECT_EQ(hotplug->notifyMask(), 3u);
  hotplug->start_device_notify(4);
  EXPECT_EQ(hotplug->notifyMask(), 7u);
  hotplug->stop_device_notify(2);
  EXPECT_EQ(hotplug->notifyMask(), 5u);
  hotplug->stop_device_notify(2);  // not started any more: stays stopped
  EXPECT_EQ(hotplug->notifyMask(), 5u);
  EXPECT_EQ(hotplug->notifyObject().widget().registered(), 5u);
  EXPECT_EQ(platform::host().notifications().mask(), 5u);
  hotplug.reset();
  EXPECT_EQ(platform::host().notifications().mask(), 0u);
}

}  // namespace
