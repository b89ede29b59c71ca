// The Linux formatting sequence without root: the machine is a fake sysfs
// and kernel tables in a folder, the tools are recording stand-ins (or,
// where the test can, the real sfdisk and mkfs on image files).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_sysfs.h"
#include "linux_disk_formatter.h"
#include "linux_volume_control.h"
#include "platform/win_error.h"
#include "temp_dir.h"

namespace platform::linuxbackend {
namespace {
namespace fs = std::filesystem;

constexpr const char* kBridgeUsb = "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0";

void writeText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LinuxDiskFormatTest : public ::testing::Test {
 protected:
  LinuxDiskFormatTest() {
    sysfs_.addUsbDevice("pci0000:00/0000:00:14.0/usb2/2-1", {{"idVendor", "1234"}});
    sysfs_.addScsiDevice(kBridgeUsb, "6:0:0:0", kScsiTypeDisk, 3, "sdb");
    block_ = sysfs_.deviceDir("6:0:0:0") / "block" / "sdb";
    writeText((block_ / "dev").string(), "8:16\n");
    addPartition("sdb1", "8:17");
    system_.paths.sys = sysfs_.root();
    system_.paths.dev = dir_.file("dev");
    fs::create_directories(system_.paths.dev);
    system_.mountinfo = dir_.file("mountinfo");
    system_.swaps = dir_.file("swaps");
    system_.udisksRunDir = dir_.file("no-udisks");
    system_.mountRoot = dir_.file("volumes");
    writeText(system_.mountinfo, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    writeText(system_.swaps, "Filename Type Size Used Priority\n/dev/sda2 partition 1 0 -2\n");
    auto& t = system_.tools;
    for (std::string* tool : {&t.wipefs, &t.sfdisk, &t.blockdev, &t.udevadm, &t.mkfsExfat, &t.mkfsNtfs,
                              &t.mkfsFat, &t.mount, &t.umount, &t.udisksctl}) {
      const std::string name = tool == &t.wipefs ? "wipefs" : tool == &t.sfdisk ? "sfdisk"
                             : tool == &t.blockdev ? "blockdev" : tool == &t.udevadm ? "udevadm"
                             : tool == &t.mkfsExfat ? "mkfs.exfat" : tool == &t.mkfsNtfs ? "mkfs.ntfs"
                             : tool == &t.mkfsFat ? "mkfs.fat" : tool == &t.mount ? "mount"
                             : tool == &t.umount ? "umount" : "udisksctl";
      *tool = standIn(name, 0);
    }
  }

  void addPartition(const std::string& name, const std::string& number) {
    writeText((block_ / name / "partition").string(), "1\n");
    writeText((block_ / name / "dev").string(), number + "\n");
  }

  // A tool that appends its name, arguments and input to the log.
  std::string standIn(const std::string& name, int exitStatus) {
    const std::string path = dir_.file("tools/" + name);
    writeText(path, "#!/bin/sh\n{ printf '%s' '" + name + "'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; "
                    "printf '\\n'; cat; } >> '" + dir_.file("calls") + "'\nexit " + std::to_string(exitStatus) + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }

  DiskFormatRequest request(FileSystem fileSystem = FileSystem::ExFat, const std::string& label = "My USB") {
    DiskFormatRequest r;
    r.devicePath = "\\\\.\\PHYSICALDRIVE3";
    r.usbNodeId = sysfs_.root() + "/devices/" + kBridgeUsb;
    r.partitionStyle = PartitionStyle::Gpt;
    r.fileSystem = fileSystem;
    r.label = label;
    return r;
  }

  std::string calls() { return readText(dir_.file("calls")); }

  FakeSysfs sysfs_;
  TempDir dir_;
  fs::path block_;
  FormatSystem system_;
};

TEST_F(LinuxDiskFormatTest, RunsTheToolsInOrderWithArgumentVectors) {
  LinuxDiskFormatter formatter(system_);
  DiskFormatReport report;
  ASSERT_EQ(formatter.format(request(), &report), 0) << report.error;
  const std::string dev = system_.paths.dev;
  EXPECT_EQ(calls(), "wipefs [--all] [" + dev + "/sdb]\n"
                     "sfdisk [--wipe] [always] [--wipe-partitions] [always] [" + dev + "/sdb]\n"
                     "label: gpt\n,,EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\n"
                     "blockdev [--rereadpt] [" + dev + "/sdb]\n"
                     "udevadm [settle] [--timeout=30]\n"
                     "mkfs.exfat [-L] [My USB] [" + dev + "/sdb1]\n"
                     "mount [" + dev + "/sdb1] [" + system_.mountRoot + "/sdb1]\n");
  EXPECT_EQ(report.mountPoint, system_.mountRoot + "/sdb1");
}

TEST_F(LinuxDiskFormatTest, FileSystemsAndMbrGetTheirOwnArguments) {
  struct Case {
    FileSystem fs;
    PartitionStyle style;
    std::string expectTable, expectMkfs;
  } cases[] = {
      {FileSystem::Ntfs, PartitionStyle::Mbr, "label: dos\n,,7\n", "mkfs.ntfs [--quick] [--label] [A label; $(x)]"},
      {FileSystem::Fat32, PartitionStyle::Mbr, "label: dos\n,,c\n", "mkfs.fat [-F] [32] [-n] [A LABEL $x]"},
  };
  for (const Case& c : cases) {
    ::unlink(dir_.file("calls").c_str());
    DiskFormatRequest r = request(c.fs, c.fs == FileSystem::Fat32 ? "A LABEL $x" : "A label; $(x)");
    r.partitionStyle = c.style;
    DiskFormatReport report;
    ASSERT_EQ(LinuxDiskFormatter(system_).format(r, &report), 0) << report.error;
    EXPECT_NE(calls().find(c.expectTable), std::string::npos) << calls();
    EXPECT_NE(calls().find(c.expectMkfs), std::string::npos) << calls();
  }
}

TEST_F(LinuxDiskFormatTest, UnmountsTheBridgesOwnVolumeFirst) {
  writeText(system_.mountinfo, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                               "40 22 8:17 / /media/op/OLD\\040NAME rw - exfat /dev/sdb1 rw\n");
  // The stand-in for umount cannot change the table; the second look must
  // then refuse, since the volume would still be mounted.
  DiskFormatReport report;
  EXPECT_EQ(LinuxDiskFormatter(system_).format(request(), &report), kErrorBusy);
  EXPECT_EQ(calls(), "umount [/media/op/OLD NAME]\n");
  EXPECT_NE(report.error.find("still mounted"), std::string::npos);
}

TEST_F(LinuxDiskFormatTest, RefusesAndRunsNothing) {
  struct Case {
    const char* what;
    std::string mountinfo, swaps;
    std::string usbNode;
    std::string label;
    FileSystem fs;
    std::string expect;
  };
  const std::string bridge = sysfs_.root() + "/devices/" + kBridgeUsb;
  const std::string otherBridge = sysfs_.root() + "/devices/pci0000:00/0000:00:14.0/usb2/2-2/2-2:1.0";
  fs::create_directories(otherBridge);
  const std::string rootMount = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
  const std::string noSwap = "Filename Type Size Used Priority\n";
  const Case cases[] = {
      {"system disk", "22 1 8:17 / / rw - ext4 /dev/sdb1 rw\n", noSwap, bridge, "My USB", FileSystem::ExFat, "holds / of this machine"},
      {"boot", rootMount + "30 22 8:17 / /boot/efi rw - vfat /dev/sdb1 rw\n", noSwap, bridge, "My USB", FileSystem::ExFat, "holds /boot/efi"},
      {"swap", rootMount, noSwap + system_.paths.dev + "/sdb1 partition 1 0 -2\n", bridge, "My USB", FileSystem::ExFat, "swap"},
      {"foreign mount", rootMount + "31 22 8:17 / /mnt/data rw - ext4 /dev/sdb1 rw\n", noSwap, bridge, "My USB", FileSystem::ExFat, "mounted at /mnt/data"},
      {"other bridge", rootMount, noSwap, otherBridge, "My USB", FileSystem::ExFat, "not below this bridge"},
      {"no bridge", rootMount, noSwap, "", "My USB", FileSystem::ExFat, "not below this bridge"},
      {"long exFAT label", rootMount, noSwap, bridge, "Twelve chars", FileSystem::ExFat, "at most 11"},
      {"FAT32 label char", rootMount, noSwap, bridge, "A*B", FileSystem::Fat32, "cannot hold '*'"},
      {"control char", rootMount, noSwap, bridge, "A\nB", FileSystem::Ntfs, "control character"},
  };
  for (const Case& c : cases) {
    writeText(system_.mountinfo, c.mountinfo);
    writeText(system_.swaps, c.swaps);
    DiskFormatRequest r = request(c.fs, c.label);
    r.usbNodeId = c.usbNode;
    DiskFormatReport report;
    EXPECT_NE(LinuxDiskFormatter(system_).format(r, &report), 0) << c.what;
    EXPECT_NE(report.error.find(c.expect), std::string::npos) << c.what << ": " << report.error;
    EXPECT_EQ(report.error.rfind("\\\\.\\PHYSICALDRIVE3: ", 0), 0u) << c.what << ": " << report.error;
    EXPECT_EQ(calls(), "") << c.what;
  }
}

TEST_F(LinuxDiskFormatTest, RefusesADiskThatIsNotOnUsb) {
  FakeSysfs plain;
  plain.addScsiDevice("pci0000:00/0000:00:17.0/ata1", "0:0:0:0", kScsiTypeDisk, 3, "sdb");
  system_.paths.sys = plain.root();
  DiskFormatRequest r = request();
  r.usbNodeId = plain.root() + "/devices/pci0000:00/0000:00:17.0";
  DiskFormatReport report;
  EXPECT_EQ(LinuxDiskFormatter(system_).format(r, &report), kErrorAccessDenied);
  EXPECT_NE(report.error.find("not a USB disk"), std::string::npos) << report.error;
  EXPECT_EQ(calls(), "");
}

TEST_F(LinuxDiskFormatTest, AFailingToolStopsTheSequenceAndIsNamed) {
  system_.tools.mkfsExfat = standIn("mkfs.exfat", 1);
  DiskFormatReport report;
  EXPECT_EQ(LinuxDiskFormatter(system_).format(request(), &report), kErrorGenFailure);
  EXPECT_NE(report.error.find("\\\\.\\PHYSICALDRIVE3: make exFAT failed"), std::string::npos) << report.error;
  EXPECT_EQ(calls().find("mount ["), std::string::npos);
  system_.tools.wipefs = dir_.file("tools/missing");
  EXPECT_EQ(LinuxDiskFormatter(system_).format(request(), &report), kErrorFileNotFound);
  EXPECT_NE(report.error.find("wipe signatures failed"), std::string::npos) << report.error;
}

TEST_F(LinuxDiskFormatTest, RealToolsOnImageFiles) {
  for (const char* tool : {"/usr/sbin/wipefs", "/usr/sbin/sfdisk", "/usr/sbin/mkfs.exfat"}) {
    if (::access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
  }
  // The disk and its partition are image files where the device nodes would be.
  fs::resize_file((std::ofstream(system_.paths.dev + "/sdb"), system_.paths.dev + "/sdb"), 16 << 20);
  fs::resize_file((std::ofstream(system_.paths.dev + "/sdb1"), system_.paths.dev + "/sdb1"), 8 << 20);
  system_.tools.wipefs = "/usr/sbin/wipefs";
  system_.tools.sfdisk = "/usr/sbin/sfdisk";
  system_.tools.mkfsExfat = "/usr/sbin/mkfs.exfat";
  DiskFormatReport report;
  ASSERT_EQ(LinuxDiskFormatter(system_).format(request(), &report), 0) << report.error;
  std::ifstream disk(system_.paths.dev + "/sdb", std::ios::binary);
  char header[8];
  disk.seekg(512).read(header, 8);
  EXPECT_EQ(std::string(header, 8), "EFI PART");
  std::ifstream part(system_.paths.dev + "/sdb1", std::ios::binary);
  part.seekg(3).read(header, 8);
  EXPECT_EQ(std::string(header, 8), "EXFAT   ");
}

// Only a volume the formatter mounted is unmounted again, by the same
// means, and an unmount that fails keeps it ours for the next try.
TEST_F(LinuxDiskFormatTest, ReleaseUnmountsOnlyTheVolumesItMounted) {
  MountLedger ledger;
  DiskFormatReport report;
  ASSERT_EQ(LinuxDiskFormatter(system_, &ledger).format(request(), &report), 0) << report.error;
  const std::string point = report.mountPoint;
  LinuxVolumeControl volumes(system_, ledger);
  bool unmounted = true;
  std::string error;
  EXPECT_EQ(volumes.release("/media/op/SOMEONE ELSE", &unmounted, &error), 0) << error;
  EXPECT_FALSE(unmounted);
  EXPECT_EQ(calls().find("umount"), std::string::npos) << calls();

  system_.tools.umount = standIn("umount", 32);
  LinuxVolumeControl failing(system_, ledger);
  EXPECT_NE(failing.release(point, &unmounted, &error), 0);
  EXPECT_FALSE(unmounted);
  EXPECT_NE(error.find(point + ": unmount failed"), std::string::npos) << error;

  system_.tools.umount = standIn("umount", 0);
  LinuxVolumeControl working(system_, ledger);
  EXPECT_EQ(working.release(point, &unmounted, &error), 0) << error;
  EXPECT_TRUE(unmounted);
  const std::string once = "umount [" + point + "]\n";
  EXPECT_EQ(calls().substr(calls().size() - 2 * once.size()), once + once);
  EXPECT_EQ(working.release(point, &unmounted, &error), 0);
  EXPECT_FALSE(unmounted);
}

TEST_F(LinuxDiskFormatTest, FlushNamesAMountPointThatIsNotThere) {
  MountLedger ledger;
  LinuxVolumeControl volumes(system_, ledger);
  std::string error;
  EXPECT_EQ(volumes.flush(dir_.path(), &error), 0) << error;
  EXPECT_NE(volumes.flush(dir_.file("gone"), &error), 0);
  EXPECT_NE(error.find(dir_.file("gone")), std::string::npos) << error;
}

}  // namespace
}  // namespace platform::linuxbackend
