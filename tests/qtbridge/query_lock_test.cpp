// A query waits at most the whole lock time for a device another thread
// holds open, then reports only the volume facts.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "discovery_fixture.h"
#include "qtbridge/qquiry_device.h"

namespace {

class QueryLock : public DiscoveryTest {};

TEST_F(QueryLock, ADeviceHeldOpenForTheWholeWaitGivesOnlyVolumeFacts) {
  install({});
  Dlist::DEVICE_INF dev;
  dev.setUserData(Dlist::KEY_DEVICE_PATH, bench().devicePath(0));
  ASSERT_TRUE(dev.open_fd().openedHere());

  const auto start = std::chrono::steady_clock::now();
  FLASH_INF info;
  auto other = std::async(std::launch::async, [&] {
    qQuiry_device query;
    query.query_device(&dev, info);
  });
  other.get();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(Dlist::DEVICE_INF::kOpenWaitMs));
  // Nothing was read from the bridge although its handle was open.
  EXPECT_EQ(info.device_name, "");
  EXPECT_EQ(info.fw_version, "n/a");
  EXPECT_EQ(info.model_name, "n/a");
  EXPECT_TRUE(info.items.empty());
  EXPECT_FALSE(info.drive_letter.empty());
  EXPECT_FALSE(info.partition_style.isEmpty());
  EXPECT_FALSE(dev.is_invalid());
  EXPECT_EQ(dev.owner(), Dlist::currentThreadNumber());
  EXPECT_EQ(dev.close_fd(), 0);
}

}  // namespace
