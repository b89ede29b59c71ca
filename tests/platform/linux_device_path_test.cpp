// The paths the Linux backend opens.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "device_path.h"
#include "fake_sysfs.h"
#include "platform/win_error.h"

namespace platform::linuxbackend {
namespace {

// An empty `sgIndex` means the name must be refused.
struct NameCase {
  const char* path;
  std::optional<uint32_t> sgIndex;
};

TEST(LinuxDevicePath, WindowsNames) {
  // The number in the name is the sg index itself, and letter case does not matter. A sign, a
  // leading zero, trailing text or a value beyond 32 bits (99999999999 is above 4294967295) is
  // refused.
  const NameCase cases[] = {
      {"\\\\.\\PHYSICALDRIVE0", 0},
      {"\\\\.\\PHYSICALDRIVE12", 12},
      {"\\\\.\\CDROM3", 3},
      {"\\\\.\\physicalDrive4", 4},
      {"\\\\.\\cdrom5", 5},
      {"\\\\.\\PHYSICALDRIVE", std::nullopt},
      {"\\\\.\\PHYSICALDRIVE-1", std::nullopt},
      {"\\\\.\\PHYSICALDRIVE1x", std::nullopt},
      {"\\\\.\\PHYSICALDRIVE01", std::nullopt},
      {"\\\\.\\PHYSICALDRIVE1/../../null", std::nullopt},
      {"\\\\.\\PHYSICALDRIVE99999999999", std::nullopt},
      {"\\\\.\\TAPE0", std::nullopt},
      {"\\\\?\\PHYSICALDRIVE0", std::nullopt},
      {"/dev/sg0", std::nullopt},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(sgIndexOfWindowsName(c.path), c.sgIndex) << c.path;
  }
  EXPECT_EQ(physicalDriveName(7), "\\\\.\\PHYSICALDRIVE7");
  EXPECT_EQ(cdromName(1), "\\\\.\\CDROM1");
}

TEST(LinuxDevicePath, WhatOpenOpens) {
  const LinuxPaths paths{"/sys", "/dev"};
  std::string native;
  ASSERT_EQ(nativeOpenPath("\\\\.\\PHYSICALDRIVE5", paths, &native), kErrorSuccess);
  EXPECT_EQ(native, "/dev/sg5");
  ASSERT_EQ(nativeOpenPath("\\\\.\\CDROM1", paths, &native), kErrorSuccess);
  EXPECT_EQ(native, "/dev/sg1");
  // Other paths pass through unchanged, with no check that they exist.
  ASSERT_EQ(nativeOpenPath("/no/such/device", paths, &native), kErrorSuccess);
  EXPECT_EQ(native, "/no/such/device");
  // A malformed Windows name is an error and is not passed on as a path.
  EXPECT_EQ(nativeOpenPath("\\\\.\\PHYSICALDRIVE1/../x", paths, &native), kErrorFileNotFound);
}

// A block device opens its SCSI generic node; one without (a loop device)
// cannot be driven and says so.
TEST(LinuxDevicePath, BlockDevice) {
  // The path must be a real block device, because its device number is what gets looked up in the
  // fake tree.
  struct stat st {};
  if (::stat("/dev/loop0", &st) != 0 || !S_ISBLK(st.st_mode)) GTEST_SKIP() << "no /dev/loop0";
  FakeSysfs tree;
  const LinuxPaths paths{tree.root(), "/fake-dev"};
  std::string native;
  // The tree has no dev/block entry for the number yet.
  EXPECT_EQ(nativeOpenPath("/dev/loop0", paths, &native), kErrorPathNotFound);

  tree.addScsiDevice("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0", "6:0:0:0", kScsiTypeDisk, 4, "sdb");
  // Now the number leads to 6:0:0:0, whose generic node is sg4, and the node is named below the
  // given dev folder.
  tree.linkBlockDevice(major(st.st_rdev), minor(st.st_rdev), "6:0:0:0");
  ASSERT_EQ(nativeOpenPath("/dev/loop0", paths, &native), kErrorSuccess);
  EXPECT_EQ(native, "/fake-dev/sg4");
}

}  // namespace
}  // namespace platform::linuxbackend
