// Shared USB links: a transfer takes an equal share of every link on its
// path at each moment, never more than its own link carries. The schedule
// is followed on a clock of its own (seconds), never measured.
#include <gtest/gtest.h>

#include "platform/sim_usb_layout.h"
#include "shared_bus.h"
#include "usb_topology.h"

namespace {

using platform::BusSchedule;

constexpr uint64_t kMB = 1000000;

TEST(SharedBus, TransfersShareEachLinkOnTheirPath) {
  // Links 0 and 1: two hubs of 1 MB/s; link 2: their controller, 10 MB/s.
  const std::vector<uint64_t> links = {kMB, kMB, 10 * kMB};
  const struct {
    const char* what;
    std::vector<size_t> first, second;
    uint64_t own;
    int others;  // more transfers on the first one's path
    double firstEnds, secondEnds;  // all start at 0
  } cases[] = {
      {"two behind one hub: each takes twice as long", {0, 2}, {0, 2}, 10 * kMB, 0, 2.0, 2.0},
      {"behind two hubs: each as long as alone", {0, 2}, {1, 2}, 10 * kMB, 0, 1.0, 1.0},
      {"own link slower than the share", {0, 2}, {0, 2}, kMB / 4, 0, 4.0, 4.0},
      {"a controller shared by twenty", {2}, {2}, 10 * kMB, 18, 2.0, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BusSchedule schedule(links);
    const BusSchedule::Id a = schedule.start(0, c.first, kMB, c.own);
    const BusSchedule::Id b = schedule.start(0, c.second, kMB, c.own);
    for (int i = 0; i < c.others; ++i) (void)schedule.start(0, c.first, kMB, c.own);
    EXPECT_DOUBLE_EQ(schedule.finishTime(a, 0), c.firstEnds);
    EXPECT_DOUBLE_EQ(schedule.finishTime(b, 0), c.secondEnds);
  }
  BusSchedule alone(links);
  EXPECT_DOUBLE_EQ(alone.finishTime(alone.start(0, {0, 2}, kMB, 10 * kMB), 0), 1.0);
}

// The shares follow the transfers that come and go.
TEST(SharedBus, SharesChangeAsTransfersStartAndEnd) {
  BusSchedule schedule({kMB});
  const BusSchedule::Id first = schedule.start(0, {0}, kMB, 0);
  const BusSchedule::Id second = schedule.start(0.5, {0}, kMB, 0);  // half of the first has moved
  EXPECT_DOUBLE_EQ(schedule.rate(first), kMB / 2.0);
  EXPECT_DOUBLE_EQ(schedule.finishTime(first, 0.5), 1.5);
  schedule.end(first, 1.5);
  EXPECT_DOUBLE_EQ(schedule.rate(second), double(kMB));
  EXPECT_DOUBLE_EQ(schedule.finishTime(second, 1.5), 2.0);
}

// Data put on the bus in pieces, each started as the one before ends (a
// volume's write-back), holds the link as long as the same bytes at once,
// alone or beside a transfer that shares the link.
TEST(SharedBus, DataMovedInPiecesTakesAsLongAsAtOnce) {
  for (const bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "beside a transfer of 4 MB" : "alone");
    BusSchedule schedule({kMB});
    const BusSchedule::Id other = beside ? schedule.start(0, {0}, 4 * kMB, 0) : 0;
    double t = 0;
    for (int piece = 0; piece < 4; ++piece) {
      const BusSchedule::Id id = schedule.start(t, {0}, kMB, 0);
      t = schedule.finishTime(id, t);
      schedule.end(id, t);
    }
    EXPECT_NEAR(t, beside ? 8.0 : 4.0, 1e-9);
    if (beside) {
      EXPECT_NEAR(schedule.finishTime(other, t), 8.0, 1e-9);
    }
  }
}

// Every bridge's path names the shared links between it and its
// controller; a bench without link speeds has none.
TEST(SharedBus, BridgesReachTheirControllerThroughTheLinksOfTheirHubs) {
  std::vector<sim::BridgeConfig> bridges(3);
  bridges[0].name = "a";
  bridges[1].name = "b";
  bridges[2].name = "c";
  platform::SimUsbLayout layout;
  layout.controllers = {{"one", "r1", "usb3"}, {"two", "r2", ""}};
  layout.hubs = {{"r1", "", 4, {{1, "hub"}}, "usb3"},
                 {"hub", "", 4, {{1, "a"}, {2, "b"}}, "usb2"},
                 {"r2", "", 4, {{1, "c"}}, ""}};
  platform::Topology topology;
  platform::LayoutProblem problem;
  ASSERT_TRUE(platform::resolveUsbLayout(layout, bridges, &topology, &problem)) << problem.problem;
  EXPECT_EQ(topology.linkBytesPerSecond, (std::vector<uint64_t>{350000000, 35000000, 0, 350000000, 0}));
  EXPECT_EQ(topology.slotLinks[0], (std::vector<size_t>{1, 0, 3}));
  EXPECT_EQ(topology.slotLinks[1], topology.slotLinks[0]);
  EXPECT_TRUE(topology.slotLinks[2].empty());

  for (auto& hub : layout.hubs) hub.link.clear();
  for (auto& controller : layout.controllers) controller.link.clear();
  ASSERT_TRUE(platform::resolveUsbLayout(layout, bridges, &topology, &problem));
  for (const auto& path : topology.slotLinks) EXPECT_TRUE(path.empty());
}

}  // namespace
