// The open lock of device records on the simulated bench: nested opens of
// the owner, other threads waiting for the lock, copies.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "qtbridge/disklist.h"
#include "sim_bench_fixture.h"

namespace {

using Dlist::DEVICE_INF;
using namespace std::chrono_literals;

class DeviceOpenLock : public SimBenchTest {
 protected:
  void SetUp() override {
    SimBenchTest::SetUp();
    dev.setUserData(Dlist::KEY_DEVICE_PATH, bench().devicePath(0));
  }
  DEVICE_INF dev;
};

TEST_F(DeviceOpenLock, OwnerNestedOpenReturnsTheOpenHandleAndCloseCloses) {
  EXPECT_FALSE(dev.open_fd().is_invalid());
  EXPECT_EQ(dev.owner(), Dlist::currentThreadNumber());
  EXPECT_FALSE(dev.open_fd().is_invalid());
  EXPECT_EQ(dev.close_fd(), 0);
  EXPECT_TRUE(dev.is_invalid());
  EXPECT_EQ(dev.owner(), 0u);
  // A second close of the same thread is a no-op, not a second unlock.
  EXPECT_EQ(dev.close_fd(), 0);
}

TEST_F(DeviceOpenLock, AnotherThreadWaitsForTheOwnerToCloseThenOpensItself) {
  ASSERT_FALSE(dev.open_fd().is_invalid());
  std::promise<void> tried;
  auto other = std::async(std::launch::async, [&] {
    // Not the owner: its close does nothing and leaves the device open.
    EXPECT_EQ(dev.close_fd(), 0);
    EXPECT_FALSE(dev.is_invalid());
    tried.set_value();
    const auto start = std::chrono::steady_clock::now();
    const bool opened = !dev.open_fd().is_invalid();
    const auto waited = std::chrono::steady_clock::now() - start;
    const bool owner = dev.owner() == Dlist::currentThreadNumber();
    EXPECT_EQ(dev.close_fd(), 0);
    return std::make_tuple(opened, owner, waited);
  });
  tried.get_future().wait();
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(dev.is_invalid()) << "the other thread's close must not close the owner's handle";
  EXPECT_EQ(dev.close_fd(), 0);
  const auto [opened, owner, waited] = other.get();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(owner);
  EXPECT_GE(waited, 150ms);
  EXPECT_LT(waited, 5s);
  EXPECT_TRUE(dev.is_invalid());
}

TEST_F(DeviceOpenLock, ACopyOfAnOpenRecordStartsUnlocked) {
  ASSERT_FALSE(dev.open_fd().is_invalid());
  DEVICE_INF copy(dev);
  EXPECT_EQ(copy.owner(), 0u);
  EXPECT_FALSE(copy.is_invalid());  // same handle value, not a duplicate
  auto other = std::async(std::launch::async, [&] {
    const auto start = std::chrono::steady_clock::now();
    const bool opened = !copy.open_fd().is_invalid();
    EXPECT_EQ(copy.close_fd(), 0);
    return opened && std::chrono::steady_clock::now() - start < 2s;
  });
  EXPECT_TRUE(other.get());
  EXPECT_EQ(dev.close_fd(), 0);
}

TEST_F(DeviceOpenLock, AssignmentKeepsTheLockAndOwner) {
  ASSERT_FALSE(dev.open_fd().is_invalid());
  DEVICE_INF fresh;
  fresh.setUserData(Dlist::KEY_TRACK_ID, uint32_t{3});
  dev = fresh;  // the handle state and user data of `fresh`, the lock stays held
  EXPECT_EQ(dev.owner(), Dlist::currentThreadNumber());
  EXPECT_EQ(dev.userDataNumber(Dlist::KEY_TRACK_ID), 3u);
  EXPECT_FALSE(dev.hasUserData(Dlist::KEY_DEVICE_PATH));
  EXPECT_EQ(dev.close_fd(), 0);  // invalid handle: releases the lock
  EXPECT_EQ(dev.owner(), 0u);
}

TEST_F(DeviceOpenLock, AFailedOpenReleasesTheLock) {
  dev.setUserData(Dlist::KEY_DEVICE_PATH, "\\\\.\\PHYSICALDRIVE99");
  EXPECT_TRUE(dev.open_fd().is_invalid());
  EXPECT_EQ(dev.owner(), 0u);
  dev.setUserData(Dlist::KEY_DEVICE_PATH, bench().devicePath(1));
  auto other = std::async(std::launch::async, [&] {
    const bool opened = !dev.open_fd().is_invalid();
    EXPECT_EQ(dev.close_fd(), 0);
    return opened;
  });
  EXPECT_TRUE(other.get());
}

}  // namespace
