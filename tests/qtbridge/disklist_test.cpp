// Device records: keyed user data, identity comparison, copies, meta-types.
#include "qtbridge/disklist.h"

#include <gtest/gtest.h>

#include <QStandardItem>
#include <atomic>
#include <string>
#include <thread>

#include "log_capture.h"

namespace {

using Dlist::DEVICE_INF;

TEST(DeviceRecord, GettersReadOnlyTheStoredType) {
  DEVICE_INF dev;
  dev.setUserData(Dlist::KEY_DEVICE_PATH, "\\\\.\\PHYSICALDRIVE1");
  dev.setUserData(Dlist::KEY_TRACK_ID, uint32_t{0x1234});

  std::string path;
  EXPECT_TRUE(dev.userData(Dlist::KEY_DEVICE_PATH, path));
  EXPECT_EQ(path, "\\\\.\\PHYSICALDRIVE1");

  LogCapture log;
  uint32_t number = 77;
  // The key holds a string, so asking for a number must fail and leave `number` at 77. Unlike a
  // missing key, the wrong type is logged, with one any_cast line.
  EXPECT_FALSE(dev.userData(Dlist::KEY_DEVICE_PATH, number));
  EXPECT_EQ(number, 77u);
  EXPECT_EQ(log.count("any_cast"), 1u) << log.joined();

  // A missing key: false, untouched, nothing logged.
  QStandardItem* item = reinterpret_cast<QStandardItem*>(0x10);
  EXPECT_FALSE(dev.userData(Dlist::KEY_TABLE_ITEM + 1, item));
  EXPECT_EQ(item, reinterpret_cast<QStandardItem*>(0x10));
  EXPECT_EQ(log.lines().size(), 1u);
  // The string getter has no way to report a missing key and gives an empty string for it.
  EXPECT_EQ(dev.userDataString(Dlist::KEY_DEVICE_NAME), "");
}

TEST(DeviceRecord, SetUserDataReplacesAValueOfAnotherType) {
  DEVICE_INF dev;
  dev.setUserData(Dlist::KEY_DEVICE_NAME, "first");
  // The key now holds a number in place of the string, so the read below has to ask for uint32_t.
  dev.setUserData(Dlist::KEY_DEVICE_NAME, uint32_t{5});
  uint32_t value = 0;
  EXPECT_TRUE(dev.userData(Dlist::KEY_DEVICE_NAME, value));
  EXPECT_EQ(value, 5u);
}

TEST(DeviceRecord, MergeCopiesEveryKeyOfTheOtherAndKeepsItsOwn) {
  DEVICE_INF listed, arrived;
  listed.setUserData(Dlist::KEY_DEVICE_PATH, "old");
  // A null pointer is still a stored value: hasUserData asks whether the key is there, not what it
  // points to.
  listed.setUserData(Dlist::KEY_TABLE_ITEM + 2, static_cast<QStandardItem*>(nullptr));
  arrived.setUserData(Dlist::KEY_DEVICE_PATH, "new");
  arrived.setUserData(Dlist::KEY_NOTIFY_CLASS, uint32_t{1});
  listed.mergeUserData(arrived);
  EXPECT_EQ(listed.userDataString(Dlist::KEY_DEVICE_PATH), "new");
  EXPECT_TRUE(listed.hasUserData(Dlist::KEY_NOTIFY_CLASS));
  EXPECT_TRUE(listed.hasUserData(Dlist::KEY_TABLE_ITEM + 2));
}

// Bridges may share an IC id (an eFuse left at a common value); the track
// id is drawn for each bridge, so where both records hold one it decides.
TEST(DeviceRecord, SameDeviceByTrackIdWhereBothHaveOneElseByUuid) {
  constexpr bool kNoKey = false;
  // This uuid value counts as having no id, so two records that both hold it do not match by it. A
  // uuid of 0 is a real id as long as the key is present on both sides.
  constexpr uint32_t kNone = 0xFFFFFFFF;
  struct Case {
    const char* what;
    bool uuidA, uuidB;
    uint32_t uuidValueA, uuidValueB, trackA, trackB;
    bool same;
  };
  // In the first row both tracks are nonzero, so 1 against 2 decides and the equal uuids of 7 are
  // not used. Once either track is 0 the uuids decide: 7 and 7 match, 7 and 8 do not. With no
  // usable uuid and no pair of tracks, two records are not the same device.
  const Case cases[] = {
      {"same uuid, tracks differ: two bridges sharing an IC id", true, true, 7, 7, 1, 2, false},
      {"same uuid, same track", true, true, 7, 7, 5, 5, true},
      {"same uuid, one track missing (0)", true, true, 7, 7, 0, 2, true},
      {"same uuid, both tracks 0", true, true, 7, 7, 0, 0, true},
      {"uuid 0 on both, no tracks: a real id", true, true, 0, 0, 0, 0, true},
      {"different uuid, same track", true, true, 7, 8, 3, 3, true},
      {"different uuid, one track missing", true, true, 7, 8, 0, 3, false},
      {"no uuid key on either, tracks differ", kNoKey, kNoKey, 0, 0, 1, 2, false},
      {"no uuid key on either, no tracks", kNoKey, kNoKey, 0, 0, 0, 0, false},
      {"no uuid key on one, same track", kNoKey, true, 0, 7, 4, 4, true},
      {"no uuid key on one, the other's uuid 0", kNoKey, true, 0, 0, 0, 0, false},
      {"uuid none, tracks differ", true, true, kNone, kNone, 1, 2, false},
      {"uuid none, same track", true, true, kNone, kNone, 9, 9, true},
      {"uuid none, both tracks 0", true, true, kNone, kNone, 0, 0, false},
  };
  for (const Case& c : cases) {
    DEVICE_INF a, b;
    // The uuid key is set only where the row asks for it, because an absent key and a stored 0
    // give different answers. The track key is set in every row, with 0 standing for no track.
    if (c.uuidA) a.setUserData(Dlist::KEY_IC_UUID, c.uuidValueA);
    if (c.uuidB) b.setUserData(Dlist::KEY_IC_UUID, c.uuidValueB);
    a.setUserData(Dlist::KEY_TRACK_ID, c.trackA);
    b.setUserData(Dlist::KEY_TRACK_ID, c.trackB);
    EXPECT_EQ(a.isSameDevice(b), c.same) << c.what;
    // Rows with unlike sides, such as a track on `b` only, would show here if the answer depended
    // on which record is asked.
    EXPECT_EQ(b.isSameDevice(a), c.same) << c.what << " (the other way round)";
  }
}

TEST(DeviceRecord, MetaTypesAreRegisteredUnderTheirNames) {
  // QMetaType::type gives 0 for a name that is not registered. Queued signals look up their
  // argument types by name, so the spelling has to match.
  Dlist::registerMetaTypes();
  EXPECT_NE(QMetaType::type("Dlist::DEVICE_INF"), 0);
  EXPECT_NE(QMetaType::type("Dlist::DLIST_SEL"), 0);
  EXPECT_NE(QMetaType::type("Dlist::list*"), 0);
  DEVICE_INF dev;
  dev.setUserData(Dlist::KEY_TRACK_ID, uint32_t{42});
  const QVariant carried = QVariant::fromValue(dev);
  EXPECT_EQ(carried.value<DEVICE_INF>().userDataNumber(Dlist::KEY_TRACK_ID), 42u);
}

// A worker reads the record it runs while the arrival handler merges new
// facts into the same record of the list (the ThreadSanitizer build reports
// the unlocked form of this at once; here a torn value would show too).
TEST(DeviceRecord, ReadsWhileAnotherThreadMergesSeeWholeValues) {
  const std::string shortPath = "/dev/sg1";
  const std::string longPath(200, 'p');  // beyond the short-string buffer
  Dlist::DEVICE_INF listed;
  listed.setUserData(Dlist::KEY_DEVICE_PATH, shortPath);
  Dlist::DEVICE_INF arrivalShort, arrivalLong;
  arrivalShort.setUserData(Dlist::KEY_DEVICE_PATH, shortPath);
  arrivalLong.setUserData(Dlist::KEY_DEVICE_PATH, longPath);

  std::atomic<bool> done{false};
  std::thread handler([&] {
    // Odd rounds merge the 200-character path and even rounds the short one, so the value keeps
    // changing its length and its storage under the reader.
    for (int i = 0; i < 20000; ++i) listed.mergeUserData(i % 2 ? arrivalLong : arrivalShort);
    done = true;
  });
  int torn = 0;
  while (!done) {
    const std::string path = listed.userDataString(Dlist::KEY_DEVICE_PATH);
    if (path != shortPath && path != longPath) ++torn;
    // The copy reads the source in the middle of merges as well. The path was set before the
    // thread began and a merge drops no key, so a copy without it counts as torn.
    const Dlist::DEVICE_INF copy(listed);
    if (!copy.hasUserData(Dlist::KEY_DEVICE_PATH)) ++torn;
  }
  // The handler uses the records by reference, so it has to end before they go out of scope.
  handler.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
