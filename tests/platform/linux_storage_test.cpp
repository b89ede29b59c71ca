// Storage listing and sysfs reading of the Linux backend, on a tree of our
// own and on this machine.
#include <gtest/gtest.h>

#include "device_path.h"
#include "fake_sysfs.h"
#include "linux_storage.h"
#include "platform/linux_host.h"
#include "sysfs.h"

namespace platform::linuxbackend {
namespace {

const char kUsbPort[] = "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0";
const char kSataPort[] = "pci0000:00/0000:00:17.0/ata1";

// A SATA disk, a USB disk, a USB CD-ROM, a USB enclosure service device and
// a disk whose index sorts after the others only by number (sg10).
class LinuxStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.addUsbDevice("pci0000:00/0000:00:14.0/usb2/2-1", {{"idVendor", "1234"}});
    tree_.addScsiDevice(kSataPort, "0:0:0:0", kScsiTypeDisk, 0, "sda", 3);
    tree_.addScsiDevice(kUsbPort, "6:0:0:0", kScsiTypeDisk, 10, "sdb", 511);
    tree_.addScsiDevice(kUsbPort, "6:0:0:1", kScsiTypeCdrom, 2, "sr0");
    tree_.addScsiDevice(kUsbPort, "6:0:0:2", 13, 3);
    tree_.addStrayClassEntry("sgx");
  }

  FakeSysfs tree_;
  Sysfs sysfs_{tree_.root()};
};

TEST_F(LinuxStorageTest, PresentListsDisksAndCdromsByNumber) {
  LinuxStorageInterfaces storage(LinuxPaths{tree_.root(), "/dev"});
  const auto found = storage.present();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].path, "\\\\.\\physicaldrive0");
  EXPECT_EQ(found[0].deviceType, kDeviceTypeDisk);
  EXPECT_EQ(found[0].deviceNumber, 0u);
  EXPECT_FALSE(found[0].usb);
  EXPECT_EQ(found[1].path, "\\\\.\\cdrom2");
  EXPECT_EQ(found[1].interfaceClass, kInterfaceCdRom);
  EXPECT_EQ(found[1].deviceType, kDeviceTypeCdrom);
  EXPECT_EQ(found[1].deviceNumber, 2u);
  EXPECT_TRUE(found[1].usb);
  EXPECT_EQ(found[2].path, "\\\\.\\physicaldrive10");
  EXPECT_EQ(found[2].interfaceClass, kInterfaceDisk);
  EXPECT_EQ(found[2].deviceNumber, 10u);
  EXPECT_TRUE(found[2].usb);
}

// The names a Linux user knows: the USB port path from the USB device's
// folder, the generic and block nodes, and only the by-path links whose
// target is the disk itself (not a partition's, not another disk's).
TEST_F(LinuxStorageTest, PresentGivesTheNamesALinuxUserKnows) {
  const std::filesystem::path byPath = tree_.root() + "/dev/disk/by-path";
  std::filesystem::create_directories(byPath);
  const std::string usbLink = "pci-0000:00:14.0-usb-0:1:1.0-scsi-0:0:0:0";
  std::filesystem::create_symlink("../../sdb", byPath / usbLink);
  std::filesystem::create_symlink("../../sdb1", byPath / (usbLink + "-part1"));
  std::filesystem::create_symlink("../../sda", byPath / "pci-0000:00:17.0-ata-1");
  LinuxStorageInterfaces storage(LinuxPaths{tree_.root(), tree_.root() + "/dev"});
  const auto found = storage.present();
  ASSERT_EQ(found.size(), 3u);
  const std::string dev = tree_.root() + "/dev";
  EXPECT_EQ(found[2].usbPort, "2-1");
  EXPECT_EQ(found[2].genericNode, dev + "/sg10");
  EXPECT_EQ(found[2].blockNode, dev + "/sdb");
  EXPECT_EQ(found[2].byPathLinks, std::vector<std::string>{(byPath / usbLink).string()});
  EXPECT_EQ(found[1].usbPort, "2-1");
  EXPECT_EQ(found[1].blockNode, dev + "/sr0");
  EXPECT_TRUE(found[1].byPathLinks.empty());
  EXPECT_EQ(found[0].usbPort, "");  // the SATA disk
  EXPECT_EQ(found[0].blockNode, dev + "/sda");
}

TEST_F(LinuxStorageTest, SysfsFacts) {
  EXPECT_EQ(sysfs_.scsiType(0), kScsiTypeDisk);
  EXPECT_EQ(sysfs_.scsiType(2), kScsiTypeCdrom);
  EXPECT_EQ(sysfs_.scsiType(7), -1);  // no such node
  EXPECT_EQ(sysfs_.dmaAlignmentMask(0), 3u);
  EXPECT_EQ(sysfs_.dmaAlignmentMask(10), 511u);
  EXPECT_EQ(sysfs_.dmaAlignmentMask(2), 0u);  // kernel without the attribute
  EXPECT_EQ(sysfs_.dmaAlignmentMask(3), 0u);  // no block device
  EXPECT_FALSE(sysfs_.isUsb(0));
  EXPECT_TRUE(sysfs_.isUsb(10));
}

TEST_F(LinuxStorageTest, BlockDeviceResolvesToItsGenericNode) {
  tree_.linkBlockDevice(8, 16, "6:0:0:0");
  EXPECT_EQ(sysfs_.sgOfBlockDevice(8, 16), std::optional<uint32_t>(10));
  EXPECT_EQ(sysfs_.sgOfBlockDevice(8, 0), std::nullopt);
}

TEST(LinuxStorage, EmptyWithoutScsiGenericClass) {
  FakeSysfs empty;
  std::filesystem::remove_all(empty.root() + "/class");
  EXPECT_TRUE(LinuxStorageInterfaces(LinuxPaths{empty.root(), "/dev"}).present().empty());
}

// This machine may have no SCSI devices at all; whatever it has must be
// well formed.
TEST(LinuxStorage, ThisMachineListsWellFormedInterfaces) {
  const auto host = createLinuxHost();
  for (const StorageInterface& entry : host->storage().present()) {
    const auto index = sgIndexOfWindowsName(entry.path);
    ASSERT_TRUE(index.has_value()) << entry.path;
    EXPECT_EQ(*index, entry.deviceNumber);
    EXPECT_TRUE(entry.deviceType == kDeviceTypeDisk || entry.deviceType == kDeviceTypeCdrom);
  }
}

}  // namespace
}  // namespace platform::linuxbackend
