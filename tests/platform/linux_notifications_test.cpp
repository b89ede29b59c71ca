// Hot-plug of the Linux backend: udev events and mount table changes turned
// into arrivals and removals, in order, on the station machine; the class
// mask; and the real monitor on this machine.
#include <gtest/gtest.h>

#include <poll.h>

#include <filesystem>

#include "change_tracker.h"
#include "linux_notifications.h"
#include "platform/linux_host.h"
#include "platform/win_error.h"
#include "station_machine.h"

namespace platform::linuxbackend {
namespace {
namespace fs = std::filesystem;

std::string describe(const std::vector<DeviceChange>& changes) {
  std::string text;
  for (const DeviceChange& c : changes) {
    text += std::string(c.arrival ? "+" : "-") + std::to_string(c.interfaceClass) + " " +
            fs::path(c.interfacePath).filename().string() + ";";
  }
  return text;
}

class LinuxChangeTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override { tracker_.reset(); }

  std::string events(const std::vector<std::array<std::string, 3>>& list) {
    std::vector<DeviceChange> out;
    for (const auto& e : list) tracker_.deviceEvent(e[0], e[1], e[2], &out);
    tracker_.volumesChanged(&out);
    return describe(out);
  }

  StationMachine machine_;
  ChangeTracker tracker_{machine_.tree.paths()};
};

TEST_F(LinuxChangeTrackerTest, NothingHappenedNothingAnnounced) {
  EXPECT_EQ(events({{"change", "block", "sdb"}, {"add", "scsi_generic", "sg2"}}), "");
}

TEST_F(LinuxChangeTrackerTest, ArrivalsAndRemovalsOfDisksAndCdroms) {
  machine_.tree.addScsiDevice(std::string(kStickPort) + "/1-1.3:1.0", "7:0:0:1", 5, 5);
  machine_.tree.addScsiDevice(std::string(kStickPort) + "/1-1.3:1.0", "7:0:0:2", 13, 6);  // enclosure
  EXPECT_EQ(events({{"add", "scsi_generic", "sg5"}, {"add", "scsi_generic", "sg6"}}), "+2 \\\\.\\cdrom5;");
  fs::remove_all(machine_.tree.deviceDir("6:0:0:1"));
  // The removed CD-ROM can no longer say what it was: the tracker remembers.
  EXPECT_EQ(events({{"remove", "scsi_generic", "sg3"}, {"remove", "scsi_generic", "sg6"},
                    {"remove", "scsi_generic", "sg99"}, {"bind", "scsi_generic", "sgx"}}),
            "-2 \\\\.\\cdrom3;");
}

// A bridge that restarts between two looks: its disk and volume go and come
// back (same names, a new mount), announced in the order it happened.
TEST_F(LinuxChangeTrackerTest, RestartBetweenTwoLooks) {
  auto mounts = std::vector<std::string>{mountLine(30, 8, 1, "/boot/efi", "vfat"),
                                         mountLine(77, 8, 17, "/media/station/KX", "exfat"),
                                         mountLine(42, 8, 32, "/media/station/STICK", "vfat", "ro")};
  machine_.tree.setMounts(mounts);
  EXPECT_EQ(events({{"remove", "scsi_generic", "sg2"},
                    {"remove", "block", "sdb1"},
                    {"remove", "block", "sdb"},
                    {"add", "scsi_generic", "sg2"},
                    {"add", "block", "sdb"}}),
            "-1 \\\\.\\physicaldrive2;-4 sdb1;+1 \\\\.\\physicaldrive2;+4 sdb1;");
}

TEST_F(LinuxChangeTrackerTest, VolumesFollowTheMountTable) {
  machine_.tree.setMounts({mountLine(30, 8, 1, "/boot/efi", "vfat")});
  EXPECT_EQ(events({}), "-4 sdb1;-4 sdc;");
  machine_.tree.setMounts({mountLine(30, 8, 1, "/boot/efi", "vfat"), mountLine(50, 8, 32, "/mnt/s", "vfat")});
  EXPECT_EQ(events({{"change", "block", "sdc"}}), "+4 sdc;");
  // Another mount of the same volume changes nothing.
  machine_.tree.setMounts({mountLine(30, 8, 1, "/boot/efi", "vfat"), mountLine(50, 8, 32, "/mnt/s", "vfat"),
                           mountLine(51, 8, 32, "/mnt/t", "vfat")});
  EXPECT_EQ(events({}), "");
}

class LinuxNotificationsTest : public ::testing::Test {
 protected:
  StationMachine machine_;
  LinuxDeviceNotifications notifications_{machine_.tree.paths()};
};

// Only started classes are announced; stop stops exactly the classes given;
// what happened before a start is not announced.
TEST_F(LinuxNotificationsTest, ClassMask) {
  ASSERT_EQ(notifications_.start(kInterfaceDisk | kInterfaceCdRom), kErrorSuccess);
  EXPECT_GE(notifications_.readyDescriptor(), 0);
  EXPECT_EQ(notifications_.mask(), 3u);
  ASSERT_EQ(notifications_.stop(kInterfaceCdRom | kInterfaceVolume), kErrorSuccess);
  EXPECT_EQ(notifications_.mask(), 1u);
  ASSERT_EQ(notifications_.stop(kInterfaceCdRom), kErrorSuccess);
  EXPECT_EQ(notifications_.mask(), 1u);  // not flipped back on

  machine_.tree.setMounts({});
  EXPECT_TRUE(notifications_.take().empty());  // volumes are not started
  machine_.tree.setMounts({mountLine(60, 8, 17, "/media/a", "exfat")});
  ASSERT_EQ(notifications_.start(kInterfaceVolume), kErrorSuccess);
  EXPECT_TRUE(notifications_.take().empty());  // mounted before the start
  machine_.tree.setMounts({});
  EXPECT_EQ(describe(notifications_.take()), "-4 sdb1;");
  ASSERT_EQ(notifications_.stop(kInterfaceVolume), kErrorSuccess);
  machine_.tree.setMounts({mountLine(61, 8, 17, "/media/a", "exfat")});
  EXPECT_TRUE(notifications_.take().empty());
}

// The real monitor on this machine: it starts, its descriptor can be
// watched, and without devices coming or going there is nothing to take.
TEST(LinuxNotificationsHere, StartWatchTake) {
  const auto host = createLinuxHost();
  DeviceNotifications& notifications = host->notifications();
  ASSERT_EQ(notifications.start(kInterfaceDisk | kInterfaceCdRom | kInterfaceVolume), kErrorSuccess);
  pollfd watch{notifications.readyDescriptor(), POLLIN, 0};
  ASSERT_GE(watch.fd, 0);
  EXPECT_GE(::poll(&watch, 1, 0), 0);
  for (const DeviceChange& change : notifications.take()) EXPECT_FALSE(change.interfacePath.empty());
  ASSERT_EQ(notifications.stop(kInterfaceDisk | kInterfaceCdRom | kInterfaceVolume), kErrorSuccess);
  EXPECT_EQ(notifications.mask(), 0u);
}

}  // namespace
}  // namespace platform::linuxbackend
