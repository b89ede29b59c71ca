// Announcements on the simulated bench: a restarting bridge is removed and
// comes back; the listed record takes its new path, the removal carries
// the listed facts, auto search follows, order is kept.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bridge/spti_usb_p.h"
#include "bridge/sptiupdate_p.h"
#include "discovery_fixture.h"
#include "qtbridge/enum_device.h"
#include "qtbridge/qdevnotify.h"
#include "protocol/vendor_protocol.h"

namespace {

// One received signal. Arrivals and removals share one vector so that their order can be checked,
// and `dev` is a copy that later merges into the list do not change.
struct Announced {
  bool arrival;
  Dlist::DEVICE_INF dev;
};

// The bridge comes back `delayMs` after a restart under a new device number, so its old and new
// paths can be told apart.
sim::BridgeConfig restartingBridge(const std::string& name, uint32_t delayMs) {
  sim::BridgeConfig config;
  config.name = name;
  config.modelId = 7;
  config.bootMode = "flash";
  config.restart.delayMs = delayMs;
  config.restart.newDeviceNumber = true;
  return config;
}

// A test calls start() first, which installs the bench before the hot-plug object is made and then
// connects the recorders. Signals arrive only while events are processed, so a test acts on the
// bench and then waits in search() or waitAnnounced() before it looks at `announced`.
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
    // The hot-plug object ends its notifications at the host when it is destroyed, so it has to go
    // while the host is still installed.
    hotplug.reset();
    DiscoveryTest::TearDown();
  }
  void search() {
    // Counting from the present value keeps the list of an earlier search from ending the wait at
    // once.
    const int before = ready;
    hotplug->on_searchDevice_triggered();
    ASSERT_TRUE(processEventsUntil([&] { return ready > before; }));
  }
  // Sends the restart through a record of its own, so the listed record changes only by what the
  // announcements bring.
  void restart(size_t index) {
    Dlist::DEVICE_INF dev;
    dev.setUserData(Dlist::KEY_DEVICE_PATH, bench().devicePath(index));
    ASSERT_TRUE(dev.open_fd().openedHere());
    SptiUpdate_p update;
    (void)update.fw_restart(dev, 0, 0);
    (void)dev.close_fd();
  }
  // `count` is the total in `announced`, not the number still to come; a test that wants only new
  // ones clears the vector first.
  bool waitAnnounced(size_t count) {
    return processEventsUntil([&] { return announced.size() >= count; });
  }

  std::unique_ptr<ENUM_DEVICE> hotplug;
  std::vector<Announced> announced;
  int ready = 0;
};

TEST_F(Hotplug, ArrivalMergesByIcIdAndRemovalCarriesTheListedFacts) {
  start({restartingBridge("one", 30), restartingBridge("two", 30)});
  search();
  ASSERT_EQ(hotplug->deviceList().size(), 2u);
  // Held by reference, so the checks after the restart read the merged record itself. No new
  // search is requested while it is in use.
  Dlist::DEVICE_INF& listed = hotplug->deviceList()[0];
  // Only the listed record has this key. On the removal it proves that the facts came from the
  // list, and after the arrival that the merge kept it.
  listed.setUserData(Dlist::KEY_TABLE_ITEM + 2, static_cast<QStandardItem*>(nullptr));
  // Copied before the restart, because the merge replaces the path in the record.
  const std::string oldPath = listed.userDataString(Dlist::KEY_DEVICE_PATH);
  const uint32_t uuid = listed.userDataNumber(Dlist::KEY_IC_UUID);
  const uint32_t track = listed.userDataNumber(Dlist::KEY_TRACK_ID);

  restart(0);
  ASSERT_TRUE(waitAnnounced(2));
  ASSERT_FALSE(announced[0].arrival);
  const Dlist::DEVICE_INF& removal = announced[0].dev;
  EXPECT_EQ(removal.userDataString(Dlist::KEY_DEVICE_PATH), oldPath);
  EXPECT_EQ(removal.userDataNumber(Dlist::KEY_IC_UUID), uuid);
  EXPECT_EQ(removal.userDataNumber(Dlist::KEY_TRACK_ID), track);
  EXPECT_TRUE(removal.hasUserData(Dlist::KEY_TABLE_ITEM + 2));

  ASSERT_TRUE(announced[1].arrival);
  const Dlist::DEVICE_INF& arrival = announced[1].dev;
  EXPECT_EQ(arrival.userDataNumber(Dlist::KEY_NOTIFY_CLASS), 1u);
  EXPECT_EQ(arrival.userDataNumber(Dlist::KEY_IC_UUID), uuid);
  const std::string newPath = arrival.userDataString(Dlist::KEY_DEVICE_PATH);
  EXPECT_EQ(newPath, bench().devicePath(0));
  EXPECT_NE(newPath, oldPath);
  // The listed record took the new path and kept its own keys.
  EXPECT_EQ(listed.userDataString(Dlist::KEY_DEVICE_PATH), newPath);
  EXPECT_TRUE(listed.hasUserData(Dlist::KEY_TABLE_ITEM + 2));
  EXPECT_NE(hotplug->deviceList()[1].userDataString(Dlist::KEY_DEVICE_PATH), newPath);
}

TEST_F(Hotplug, ABridgeWithoutIcIdIsMatchedByTrackId) {
  sim::BridgeConfig noUuid = restartingBridge("two", 30);
  sim::FaultSpec fault;
  fault.kind = sim::FaultSpec::Kind::Status;
  fault.command = 0xC3;  // the IC id command
  // The fault must not run out: the command has to fail in the search and again when the bridge
  // has come back, which the two checks for kNoIcUuid confirm.
  fault.count = -1;
  noUuid.faults = {fault};
  start({restartingBridge("one", 30), noUuid});
  search();
  ASSERT_EQ(hotplug->deviceList().size(), 2u);
  Dlist::DEVICE_INF& listed = hotplug->deviceList()[1];
  ASSERT_EQ(listed.userDataNumber(Dlist::KEY_IC_UUID), Dlist::kNoIcUuid);
  // A track of 0 counts as none, and then nothing would be left to match this record by.
  ASSERT_NE(listed.userDataNumber(Dlist::KEY_TRACK_ID), 0u);

  restart(1);
  ASSERT_TRUE(waitAnnounced(2));
  ASSERT_TRUE(announced[1].arrival);
  EXPECT_EQ(announced[1].dev.userDataNumber(Dlist::KEY_IC_UUID), Dlist::kNoIcUuid);
  EXPECT_EQ(listed.userDataString(Dlist::KEY_DEVICE_PATH), bench().devicePath(1));
  EXPECT_NE(hotplug->deviceList()[0].userDataString(Dlist::KEY_DEVICE_PATH), bench().devicePath(1));
}

// Two bridges whose eFuse holds the same IC id, told apart by their track
// ids: the second one's arrival moves the second record, never the first.
TEST_F(Hotplug, BridgesSharingAnIcIdAreMatchedByTheirOwnTrackIds) {
  sim::BridgeConfig one = restartingBridge("one", 30), two = restartingBridge("two", 30);
  one.icId = two.icId = 0x5530AA01;
  one.trackId = 100;
  two.trackId = 101;
  start({one, two});
  search();
  ASSERT_EQ(hotplug->deviceList().size(), 2u);
  const std::string firstPath = hotplug->deviceList()[0].userDataString(Dlist::KEY_DEVICE_PATH);
  ASSERT_EQ(hotplug->deviceList()[1].userDataNumber(Dlist::KEY_IC_UUID), 0x5530AA01u);

  restart(1);
  ASSERT_TRUE(waitAnnounced(2));
  ASSERT_TRUE(announced[1].arrival);
  EXPECT_EQ(announced[1].dev.userDataNumber(Dlist::KEY_TRACK_ID), 101u);
  EXPECT_EQ(hotplug->deviceList()[1].userDataString(Dlist::KEY_DEVICE_PATH), bench().devicePath(1));
  // The shared IC id fits this record too, so its unchanged path shows that the track id decided.
  EXPECT_EQ(hotplug->deviceList()[0].userDataString(Dlist::KEY_DEVICE_PATH), firstPath);
  EXPECT_EQ(hotplug->deviceList()[0].userDataNumber(Dlist::KEY_TRACK_ID), 100u);
}

TEST_F(Hotplug, AnUnlistedRemovalCarriesOnlyItsClassAndInterface) {
  start({restartingBridge("one", 30)});
  // No search has run, so the list is empty and there is no record to take further facts from.
  restart(0);
  ASSERT_TRUE(waitAnnounced(2));
  const Dlist::DEVICE_INF& removal = announced[0].dev;
  ASSERT_FALSE(announced[0].arrival);
  EXPECT_EQ(removal.userDataNumber(Dlist::KEY_NOTIFY_CLASS), 1u);
  EXPECT_FALSE(removal.userDataString(Dlist::KEY_INTERFACE_PATH).empty());
  // The path key is present but holds an empty string, so hasUserData alone does not tell that a
  // path is known.
  EXPECT_TRUE(removal.hasUserData(Dlist::KEY_DEVICE_PATH));
  EXPECT_EQ(removal.userDataString(Dlist::KEY_DEVICE_PATH), "");
  EXPECT_FALSE(removal.hasUserData(Dlist::KEY_TRACK_ID));
}

TEST_F(Hotplug, ArrivalsAreAnnouncedInTheOrderTheyCame) {
  start({restartingBridge("slow", 200), restartingBridge("fast", 20)});
  search();
  const uint32_t slowTrack = hotplug->deviceList()[0].userDataNumber(Dlist::KEY_TRACK_ID);
  const uint32_t fastTrack = hotplug->deviceList()[1].userDataNumber(Dlist::KEY_TRACK_ID);
  // The slow bridge restarts first but needs 200 ms against 20 ms, so it returns last as long as
  // the second restart follows within about 180 ms.
  restart(0);
  restart(1);
  ASSERT_TRUE(waitAnnounced(4));
  std::vector<uint32_t> arrivals;
  for (const Announced& a : announced)
    if (a.arrival) arrivals.push_back(a.dev.userDataNumber(Dlist::KEY_TRACK_ID));
  EXPECT_EQ(arrivals, (std::vector<uint32_t>{fastTrack, slowTrack}));
}

// A bridge whose flash is being programmed answers nothing until the
// erase ends: the return of another bridge is recognised meanwhile, not
// after it (one device's announcements keep their order).
TEST_F(Hotplug, ABusyBridgeDelaysOnlyItsOwnAnnouncements) {
  sim::BridgeConfig busy = restartingBridge("busy", 0);
  // One erase takes 3,000,000 µs, which is 3 s. That is below the 5 s default of the event wait,
  // so the busy bridge's own arrivals still come in time.
  busy.timing.sectorEraseUs = 3000000;
  start({busy, restartingBridge("free", 0)});
  // Adds the volume class, so each bridge is announced twice, as class 1 and as class 4.
  hotplug->start_device_notify(4);
  search();
  const uint32_t busyTrack = hotplug->deviceList()[0].userDataNumber(Dlist::KEY_TRACK_ID);
  const uint32_t freeTrack = hotplug->deviceList()[1].userDataNumber(Dlist::KEY_TRACK_ID);
  bench().unplug(0);
  bench().unplug(1);
  ASSERT_TRUE(waitAnnounced(4));  // disk and volume of each
  // From here on only arrivals are expected: two bridges with two classes each make the four
  // waited for below.
  announced.clear();

  bench().plugIn(0);
  std::atomic<bool> writing{false};
  // The write blocks until the erase ends, so it runs on its own thread while this one keeps
  // processing events.
  std::thread programmer([&] {
    Dlist::DEVICE_INF dev;
    dev.setUserData(Dlist::KEY_DEVICE_PATH, bench().devicePath(0));
    ASSERT_TRUE(dev.open_fd().openedHere());
    SptiUsb_p usb;
    ASSERT_EQ(usb.fw_write_unlock(dev), 0);
    const std::vector<uint8_t> sector(4096, 0x5A);
    // Raised before the call, since after it the erase would already be over.
    writing = true;
    EXPECT_EQ(usb.write_mem(dev, protocol::kFlashWindow, sector.data(), 4096, 4096), 0);  // one 3 s erase
    (void)dev.close_fd();
  });
  while (!writing) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the write has reached the bridge
  bench().plugIn(1);
  // The result is kept and checked only after the join, because leaving the test with a thread
  // still joinable would end the process.
  const bool all = waitAnnounced(4);
  programmer.join();
  ASSERT_TRUE(all);
  std::vector<std::pair<uint32_t, uint32_t>> arrivals;  // track id, class
  for (const Announced& a : announced)
    if (a.arrival) arrivals.emplace_back(a.dev.userDataNumber(Dlist::KEY_TRACK_ID), a.dev.userDataNumber(Dlist::KEY_NOTIFY_CLASS));
  // The free bridge is plugged in second, yet both its arrivals come first. Within each bridge the
  // disk stays ahead of its volume.
  EXPECT_EQ(arrivals, (std::vector<std::pair<uint32_t, uint32_t>>{{freeTrack, 1}, {freeTrack, 4}, {busyTrack, 1}, {busyTrack, 4}}));
}

TEST_F(Hotplug, AutoSearchFollowsEveryAnnouncement) {
  start({restartingBridge("one", 30), restartingBridge("two", 30)});
  int prepares = 0;
  QObject::connect(hotplug.get(), &ENUM_DEVICE::send_search_prepare, [&] { ++prepares; });
  // This test never calls search(), so the list checked at the end comes from the automatic
  // searches alone.
  hotplug->on_autoSearch_setEnabled(true);
  restart(0);
  ASSERT_TRUE(waitAnnounced(2));
  // The removal and the arrival each ask for a search, hence at least two lists. Equal counts with
  // searching() false mean that each search begun has also delivered its list.
  ASSERT_TRUE(processEventsUntil([&] { return prepares == ready && ready >= 2 && !hotplug->searching(); }));
  ASSERT_EQ(hotplug->deviceList().size(), 2u);
  EXPECT_EQ(hotplug->deviceList()[0].userDataString(Dlist::KEY_DEVICE_PATH), bench().devicePath(0));
}

TEST_F(Hotplug, AVolumeArrivalIsRecognisedAsItsBridge) {
  start({restartingBridge("one", 30)});
  hotplug->start_device_notify(4);
  search();
  const uint32_t track = hotplug->deviceList()[0].userDataNumber(Dlist::KEY_TRACK_ID);
  restart(0);
  // Volume and disk leave, disk and volume come back.
  ASSERT_TRUE(waitAnnounced(4));
  // The last of the four announcements is the arrival of the volume. It carries the path of the
  // bridge's disk, which is how it can be tied to the listed record.
  const Dlist::DEVICE_INF& volume = announced[3].dev;
  ASSERT_TRUE(announced[3].arrival);
  EXPECT_EQ(volume.userDataNumber(Dlist::KEY_NOTIFY_CLASS), 4u);
  EXPECT_EQ(volume.userDataNumber(Dlist::KEY_TRACK_ID), track);
  EXPECT_EQ(volume.userDataString(Dlist::KEY_DEVICE_PATH), bench().devicePath(0));
  EXPECT_TRUE(volume.isSameDevice(hotplug->deviceList()[0]));
}

TEST_F(Hotplug, StopEndsExactlyTheClassesThatWereStarted) {
  start({});
  // The mask adds up the class values: 1 and 2 are on from the start, adding 4 gives 7, and taking
  // away 2 leaves 5.
  EXPECT_EQ(hotplug->notifyMask(), 3u);
  hotplug->start_device_notify(4);
  EXPECT_EQ(hotplug->notifyMask(), 7u);
  hotplug->stop_device_notify(2);
  EXPECT_EQ(hotplug->notifyMask(), 5u);
  hotplug->stop_device_notify(2);  // not started any more: stays stopped
  EXPECT_EQ(hotplug->notifyMask(), 5u);
  EXPECT_EQ(hotplug->notifyObject().widget().registered(), 5u);
  EXPECT_EQ(platform::host().notifications().mask(), 5u);
  // Destroyed by hand while the host is still installed, so the host can be asked whether all
  // classes were given back.
  hotplug.reset();
  EXPECT_EQ(platform::host().notifications().mask(), 0u);
}

}  // namespace
