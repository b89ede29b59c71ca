// Device-change notifications of the simulated bench: restarts, unplugging
// and formatting announce exactly the classes asked for, in order, through
// a descriptor that is readable while changes are queued.
#include <gtest/gtest.h>
#include <poll.h>

#include "host_request.h"
#include "platform/sim_host.h"
#include "platform/win_error.h"

using namespace simtest;

namespace {

constexpr uint32_t kAll = platform::kInterfaceDisk | platform::kInterfaceCdRom | platform::kInterfaceVolume;

bool readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN);
}

// "+disk 2" / "-volume 1": arrival or removal, class, and the index of the
// bridge whose interface path it is ("?" for another path).
std::vector<std::string> describe(const std::vector<platform::DeviceChange>& changes,
                                  const std::vector<std::vector<platform::StorageInterface>>& known) {
  std::vector<std::string> out;
  for (const platform::DeviceChange& c : changes) {
    std::string who = "?";
    for (const auto& list : known)
      for (size_t i = 0; i < list.size(); ++i)
        if (list[i].path == c.interfacePath) who = std::to_string(i);
    const char* cls = c.interfaceClass == platform::kInterfaceDisk    ? "disk"
                      : c.interfaceClass == platform::kInterfaceCdRom ? "cdrom"
                                                                      : "volume";
    out.push_back(std::string(c.arrival ? "+" : "-") + cls + " " + who);
  }
  return out;
}

class SimNotify : public ::testing::Test {
 protected:
  void build(uint32_t delayMs, bool cdrom = true, uint32_t cdromLateMs = 0) {
    sim::BridgeConfig config;
    config.presentsCdRom = cdrom;
    config.restart.delayMs = delayMs;
    config.restart.cdromLateMs = cdromLateMs;
    config.restart.newDeviceNumber = true;
    platform::SimHostOptions options;
    options.bridges = {config, config};
    std::string error;
    host_ = platform::createSimHost(options, &error);
    ASSERT_TRUE(host_) << error;
    for (const auto cls : {platform::kInterfaceDisk, platform::kInterfaceCdRom, platform::kInterfaceVolume})
      known_.push_back(host_->storage().presentOf(cls));
  }
  platform::DeviceNotifications& notes() { return host_->notifications(); }
  std::vector<std::string> taken() { return describe(notes().take(), known_); }
  // The next `count` changes in the order they come, however the host
  // splits them between wake-ups of the descriptor.
  std::vector<std::string> next(size_t count) {
    std::vector<std::string> got;
    while (got.size() < count && readable(notes().readyDescriptor(), 5000))
      for (const std::string& change : taken()) got.push_back(change);
    return got;
  }

  std::unique_ptr<platform::SimHost> host_;
  std::vector<std::vector<platform::StorageInterface>> known_;
};

TEST_F(SimNotify, RestartAnnouncesRemovalThenArrivalOnTimeWithoutPolling) {
  build(300);
  ASSERT_EQ(notes().start(kAll), platform::kErrorSuccess);
  const int fd = notes().readyDescriptor();
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(readable(fd, 0));
  ASSERT_EQ(sendRestart(*host_, host_->devicePath(1)), 0);
  ASSERT_TRUE(readable(fd, 0));
  EXPECT_EQ(taken(), (std::vector<std::string>{"-volume 1", "-cdrom 1", "-disk 1"}));
  EXPECT_FALSE(readable(fd, 0));
  // Nobody asks the bench anything: the host's own timer brings it back.
  EXPECT_EQ(next(3), (std::vector<std::string>{"+disk 1", "+cdrom 1", "+volume 1"}));
  // Under the next free numbers.
  platform::DeviceNumber number;
  ASSERT_EQ(host_->storage().interfaceDeviceNumber(known_[0][1].path, &number), 0);
  EXPECT_EQ(number.deviceNumber, 3u);
  ASSERT_EQ(host_->storage().interfaceDeviceNumber(known_[1][1].path, &number), 0);
  EXPECT_EQ(number.deviceNumber, 2u);
}

// A late CD-ROM unit comes after the disk and volume, on the host's own
// timer; one that leaves again before its time was never announced, so its
// removal is not announced either.
TEST_F(SimNotify, ALateCdRomArrivesAfterTheDiskAndIsNotAnnouncedLeavingBeforeIt) {
  build(200, true, 300);
  ASSERT_EQ(notes().start(kAll), 0);
  const int fd = notes().readyDescriptor();
  const std::vector<std::string> removal{"-volume 0", "-cdrom 0", "-disk 0"};
  const std::vector<std::string> early{"+disk 0", "+volume 0"};
  ASSERT_EQ(sendRestart(*host_, host_->devicePath(0)), 0);
  EXPECT_EQ(next(3), removal);
  EXPECT_EQ(next(2), early);
  EXPECT_EQ(next(1), (std::vector<std::string>{"+cdrom 0"}));

  ASSERT_EQ(sendRestart(*host_, host_->devicePath(0)), 0);
  EXPECT_EQ(next(3), removal);
  EXPECT_EQ(next(2), early);
  host_->unplug(0);
  EXPECT_EQ(taken(), (std::vector<std::string>{"-volume 0", "-disk 0"}));
  EXPECT_FALSE(readable(fd, 600)) << "the unit that left is not announced later";
}

TEST_F(SimNotify, OnlyTheClassesAskedForAreAnnounced) {
  build(0);
  EXPECT_EQ(notes().mask(), 0u);
  ASSERT_EQ(sendRestart(*host_, host_->devicePath(0)), 0);
  (void)host_->storage().present();
  EXPECT_TRUE(taken().empty());

  ASSERT_EQ(notes().start(platform::kInterfaceDisk | platform::kInterfaceCdRom), 0);
  ASSERT_EQ(notes().stop(platform::kInterfaceCdRom), 0);
  EXPECT_EQ(notes().mask(), uint32_t(platform::kInterfaceDisk));
  ASSERT_EQ(notes().stop(platform::kInterfaceCdRom), 0);  // stopping twice leaves it stopped
  EXPECT_EQ(notes().mask(), uint32_t(platform::kInterfaceDisk));
  ASSERT_EQ(sendRestart(*host_, host_->devicePath(0)), 0);
  (void)host_->storage().present();
  EXPECT_EQ(taken(), (std::vector<std::string>{"-disk 0", "+disk 0"}));

  ASSERT_EQ(notes().start(platform::kInterfaceVolume), 0);
  EXPECT_EQ(notes().mask(), uint32_t(platform::kInterfaceDisk | platform::kInterfaceVolume));
  EXPECT_EQ(notes().start(8), platform::kErrorInvalidParameter);
  EXPECT_EQ(notes().stop(0x100), platform::kErrorInvalidParameter);
  EXPECT_EQ(notes().mask(), uint32_t(platform::kInterfaceDisk | platform::kInterfaceVolume));
}

TEST_F(SimNotify, UnplugAndPlugAnnounceAndMakeANewDevice) {
  build(0, false);
  ASSERT_EQ(notes().start(kAll), 0);
  platform::NativeHandle handle = platform::kInvalidHandle;
  ASSERT_EQ(host_->deviceIo().open(host_->devicePath(0), &handle), 0);
  host_->unplug(0);
  host_->unplug(0);  // already out: nothing more
  EXPECT_EQ(taken(), (std::vector<std::string>{"-volume 0", "-disk 0"}));
  platform::DeviceNumber number;
  EXPECT_EQ(host_->deviceIo().deviceNumber(handle, &number), platform::kErrorDeviceNotConnected);
  EXPECT_EQ(host_->storage().presentOf(platform::kInterfaceDisk).size(), 1u);
  EXPECT_EQ(inquire(*host_, host_->devicePath(0)), "(failed)");

  host_->plugIn(0);
  EXPECT_EQ(taken(), (std::vector<std::string>{"+disk 0", "+volume 0"}));
  EXPECT_EQ(host_->deviceIo().deviceNumber(handle, &number), platform::kErrorDeviceNotConnected);
  EXPECT_EQ(host_->devicePath(0), "\\\\.\\PHYSICALDRIVE1");
  EXPECT_EQ(inquire(*host_, host_->devicePath(0)), "KX5530 Bridge   /2.02");
  (void)host_->deviceIo().close(handle);
}

TEST_F(SimNotify, UnpluggedWhileRestartingComesBackOnlyWhenPluggedIn) {
  build(300, false);
  ASSERT_EQ(notes().start(platform::kInterfaceDisk), 0);
  ASSERT_EQ(sendRestart(*host_, host_->devicePath(0)), 0);
  host_->unplug(0);
  EXPECT_EQ(taken(), (std::vector<std::string>{"-disk 0"}));
  // Its restart time passes while it is unplugged: nothing arrives.
  EXPECT_FALSE(readable(notes().readyDescriptor(), 800));
  EXPECT_EQ(host_->storage().presentOf(platform::kInterfaceDisk).size(), 1u);
  host_->plugIn(0);
  EXPECT_EQ(taken(), (std::vector<std::string>{"+disk 0"}));
}

TEST_F(SimNotify, AVolumeThatAppearsOrGoesIsAnnounced) {
  build(0, false);
  ASSERT_EQ(notes().start(kAll), 0);
  sim::MediumConfig medium = host_->medium(1);
  medium.hasVolume = false;
  host_->setMedium(1, medium);
  medium.volume.label = "NEW";
  host_->setMedium(1, medium);  // no volume before or after: nothing
  medium.hasVolume = true;
  host_->setMedium(1, medium);
  EXPECT_EQ(taken(), (std::vector<std::string>{"-volume 1", "+volume 1"}));
}

TEST_F(SimNotify, HostGoesAwayWhileABridgeIsAway) {
  build(600000);
  ASSERT_EQ(sendRestart(*host_, host_->devicePath(0)), 0);
  host_.reset();  // the timer thread stops instead of waiting ten minutes
  SUCCEED();
}

}  // namespace

namespace {

// Bridges the bench plugs in later stay away until a program asks for
// notifications, then arrive in the order of their times, whatever the
// bench order, each on its own USB port.
TEST(SimPlugIn, BridgesArriveInTheirOrderOnceNotificationsStart) {
  sim::BridgeConfig late, early, there;
  late.plugInMs = 40;
  early.plugInMs = 0;
  platform::SimHostOptions options;
  options.bridges = {late, early, there};
  std::string error;
  auto host = platform::createSimHost(options, &error);
  ASSERT_TRUE(host) << error;
  const auto ports = [&] {
    std::vector<std::string> out;
    for (const platform::StorageInterface& disk : host->storage().presentOf(platform::kInterfaceDisk))
      out.push_back(disk.usbPort);
    return out;
  };
  EXPECT_EQ(ports(), std::vector<std::string>{"1-3"});  // nobody watches yet: nothing is plugged in

  ASSERT_EQ(host->notifications().start(platform::kInterfaceDisk), platform::kErrorSuccess);
  std::vector<std::string> arrived;
  while (arrived.size() < 2 && readable(host->notifications().readyDescriptor(), 10000)) {
    for (const platform::DeviceChange& change : host->notifications().take()) {
      for (const platform::StorageInterface& disk : host->storage().presentOf(platform::kInterfaceDisk))
        if (change.arrival && disk.path == change.interfacePath) arrived.push_back(disk.usbPort);
    }
  }
  EXPECT_EQ(arrived, (std::vector<std::string>{"1-2", "1-1"}));
  EXPECT_EQ(ports(), (std::vector<std::string>{"1-1", "1-2", "1-3"}));
}

}  // namespace
