// The Linux formatting sequence without root: the machine is a fake sysfs
// and kernel tables in a folder, the tools are recording stand-ins (or,
// where the test can, the real sfdisk and mkfs on image files).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include "fake_sysfs.h"
#include "linux_disk_formatter.h"
#include "linux_volume_control.h"
#include "platform/win_error.h"
#include "temp_dir.h"

namespace platform::linuxbackend {
namespace {
namespace fs = std::filesystem;

// Relative to devices/. The requests name this folder as the bridge, so a disk counts as the
// bridge's when it lies below it.
constexpr const char* kBridgeUsb = "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0";

void writeText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// A file that does not exist reads as an empty string, which calls() relies on.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets a fake machine with the bridge's disk sdb, and tools that log their calls instead
// of touching a disk. Tests change `system_` first and construct the formatter from it afterwards,
// then compare its report and the log.
class LinuxDiskFormatTest : public ::testing::Test {
 protected:
  LinuxDiskFormatTest() {
    useMachine(sysfs_);
    // Set after useMachine(), which replaces the paths but keeps a dev folder already chosen.
    // Later calls with another machine thus keep this folder, and expected texts built from it
    // stay right.
    system_.paths.dev = dir_.file("dev");
    fs::create_directories(system_.paths.dev);
    system_.udisksRunDir = dir_.file("no-udisks");
    system_.mountRoot = dir_.file("volumes");
    system_.privileged = [] { return true; };
    // Short, so that tests of a partition that never appears end soon; their messages give it as
    // 0.3 s.
    system_.partitionWaitMilliseconds = 300;
    auto& t = system_.tools;
    for (std::string* tool : {&t.wipefs, &t.blockdev, &t.udevadm, &t.mkfsExfat, &t.mkfsNtfs, &t.mkfsFat,
                              &t.mount, &t.umount, &t.udisksctl, &t.busctl}) {
      const std::string name = tool == &t.wipefs ? "wipefs"
                             : tool == &t.blockdev ? "blockdev" : tool == &t.udevadm ? "udevadm"
                             : tool == &t.mkfsExfat ? "mkfs.exfat" : tool == &t.mkfsNtfs ? "mkfs.ntfs"
                             : tool == &t.mkfsFat ? "mkfs.fat" : tool == &t.mount ? "mount"
                             : tool == &t.umount ? "umount" : tool == &t.udisksctl ? "udisksctl" : "busctl";
      *tool = standIn(name, 0);
    }
    // Asked for a dump, it shows the table the fake partition sdb1 matches.
    t.sfdisk = standIn("sfdisk", 0,
                       "[ \"$1\" = --dump ] && printf 'label: gpt\\nsector-size: 512\\n\\n%s1 : start=        2048, "
                       "size=      129024, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\\n' \"$2\"");
  }

  // Makes the kernel show sdb1 where the table before the format had it,
  // and returns shell text that moves it to where the new table puts it
  // (what the kernel's re-read does).
  std::string oldPartitionUntilReread() {
    const std::string partition = machineRoot_ + "/class/block/sdb1";
    writeText(partition + "/start", "63\n");
    writeText(partition + "/size", "1000\n");
    return "echo 2048 > '" + partition + "/start'; echo 129024 > '" + partition + "/size'";
  }

  // Whether this folder exists decides if udisks2 counts as running; the default "no-udisks" is
  // never created.
  void useUdisks() { fs::create_directories(system_.udisksRunDir = dir_.file("udisks2")); }

  // Puts the bridge with its disk sdb (partition sdb1) on `machine`, a
  // system disk's root file system and swap in its tables, and makes the
  // formatter read that machine.
  void useMachine(FakeSysfs& machine) {
    machine.addUsbDevice("pci0000:00/0000:00:14.0/usb2/2-1", {{"idVendor", "1234"}});
    // Generic node sg3 is what \\.\PHYSICALDRIVE3 in request() leads to.
    machine.addScsiDevice(kBridgeUsb, "6:0:0:0", kScsiTypeDisk, 3, "sdb");
    machine.setBlockNumber("sdb", 8, 16);
    machine.addPartition("sdb", "sdb1", 1, 8, 17);
    // The root file system and swap are on sda, so these tables alone give no reason to refuse
    // sdb.
    machine.setMounts({"22 1 8:1 / / rw - ext4 /dev/sda1 rw"});
    machine.setSwaps({"/dev/sda2"});
    const std::string dev = system_.paths.dev;
    system_.paths = machine.paths();
    // On a later call the tests' own dev folder wins over the machine's.
    if (!dev.empty()) system_.paths.dev = dev;
    machineRoot_ = machine.root();
  }

  // A tool that appends its name, arguments and input to the log, then
  // runs the shell text `then`.
  std::string standIn(const std::string& name, int exitStatus, const std::string& then = "") {
    // The path depends on the name alone, so calling this again for a tool replaces its script in
    // place, and messages that quote the path stay valid.
    const std::string path = dir_.file("tools/" + name);
    // Arguments are logged in brackets, so "[My USB]" shows one argument where a split would show
    // two. `cat` then adds the tool's standard input, which is how the partition table given to
    // sfdisk gets into the log; it returns only at the end of input. An `exit` inside `then` takes
    // precedence over `exitStatus`.
    writeText(path, "#!/bin/sh\n{ printf '%s' '" + name + "'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; "
                    "printf '\\n'; cat; } >> '" + dir_.file("calls") + "'\n" + then + "\nexit " +
                    std::to_string(exitStatus) + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // Uses the root of the machine chosen last, so useMachine() must come before this call.
  DiskFormatRequest request(FileSystem fileSystem = FileSystem::ExFat, const std::string& label = "My USB") {
    DiskFormatRequest r;
    r.devicePath = "\\\\.\\PHYSICALDRIVE3";
    r.usbNodeId = machineRoot_ + "/devices/" + kBridgeUsb;
    r.partitionStyle = PartitionStyle::Gpt;
    r.fileSystem = fileSystem;
    r.label = label;
    return r;
  }

  std::string calls() { return readText(dir_.file("calls")); }

  FakeSysfs sysfs_;
  TempDir dir_;
  FormatSystem system_;
  // Root of the machine the formatter reads, which is not `sysfs_` once a test has passed another
  // one to useMachine().
  std::string machineRoot_;
};

TEST_F(LinuxDiskFormatTest, RunsTheToolsInOrderWithArgumentVectors) {
  LinuxDiskFormatter formatter(system_);
  DiskFormatReport report;
  ASSERT_EQ(formatter.format(request(), &report), 0) << report.error;
  const std::string dev = system_.paths.dev;
  // The whole log is compared, so an extra, missing or reordered call fails the test. The two
  // lines after sfdisk are its standard input. The dump comes before mkfs because it tells where
  // the new partition must be.
  EXPECT_EQ(calls(), "wipefs [--all] [" + dev + "/sdb]\n"
                     "sfdisk [--wipe] [always] [--wipe-partitions] [always] [" + dev + "/sdb]\n"
                     "label: gpt\n,,EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\n"
                     "blockdev [--rereadpt] [" + dev + "/sdb]\n"
                     "udevadm [settle] [--timeout=30]\n"
                     "sfdisk [--dump] [" + dev + "/sdb]\n"
                     "mkfs.exfat [-L] [My USB] [" + dev + "/sdb1]\n"
                     "mount [" + dev + "/sdb1] [" + system_.mountRoot + "/sdb1]\n");
  // The folder below the mount root is named after the partition.
  EXPECT_EQ(report.mountPoint, system_.mountRoot + "/sdb1");
}

// Without CAP_SYS_ADMIN the kernel refuses blockdev's re-read: udisks2
// does it on request when it runs, else udev does it by itself; the file
// system is made only once the kernel shows the new partition's place.
TEST_F(LinuxDiskFormatTest, AnOperatorHasUdisksOrUdevRereadTheTable) {
  system_.privileged = [] { return false; };
  const std::string dev = system_.paths.dev;
  // "a{sv}" with a count of 0 passes Rescan an empty set of options.
  const std::string rescan =
      "busctl [--system] [call] [org.freedesktop.UDisks2] [/org/freedesktop/UDisks2/block_devices/sdb] "
      "[org.freedesktop.UDisks2.Block] [Rescan] [a{sv}] [0]\n";
  const std::string settle = "udevadm [settle] [--timeout=30]\n";
  const std::string mkfs = "mkfs.exfat [-L] [My USB] [" + dev + "/sdb1]\n";
  struct Case {
    const char* what;
    bool udisks;
    bool late;  // the kernel shows the new partition only a moment after udev settled
    // What the log must hold right after the table was written. It is compared as a prefix, so the
    // mount step that follows is left open.
    std::string expectAfterTable;
  } cases[] = {
      {"udisks2 rescans", true, false, rescan + settle + "sfdisk [--dump] [" + dev + "/sdb]\n" + mkfs},
      {"udev re-reads", false, false, settle + "sfdisk [--dump] [" + dev + "/sdb]\n" + mkfs},
      {"udev re-reads late", false, true, settle + "sfdisk [--dump] [" + dev + "/sdb]\n" + settle + mkfs},
  };
  for (const Case& c : cases) {
    ::unlink(dir_.file("calls").c_str());
    // Needed in each case: the one before has already moved sdb1 to its new place, and without the
    // reset the wait would not be tested.
    const std::string reread = oldPartitionUntilReread();
    if (c.udisks) {
      useUdisks();
      system_.tools.busctl = standIn("busctl", 0, reread);
    } else {
      // Undoes what useUdisks() set in an earlier case.
      system_.udisksRunDir = dir_.file("no-udisks");
      // In the late case the change runs in the background, so udevadm returns at once and sdb1
      // moves half a second later. Its output goes to /dev/null, so it holds no pipe of the caller
      // open meanwhile.
      system_.tools.udevadm =
          standIn("udevadm", 0, c.late ? "( sleep 0.5; " + reread + " ) >/dev/null 2>&1 &" : reread);
    }
    system_.partitionWaitMilliseconds = 20000;  // only as long as the kernel needs
    DiskFormatReport report;
    ASSERT_EQ(LinuxDiskFormatter(system_).format(request(), &report), 0) << c.what << ": " << report.error;
    // An operator's run must not even try blockdev, since the kernel would refuse it.
    EXPECT_EQ(calls().find("blockdev"), std::string::npos) << c.what << ": " << calls();
    const std::string table = "label: gpt\n,,EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\n";
    ASSERT_NE(calls().find(table), std::string::npos) << c.what;
    // The log from just behind the table's last line. The assertion above keeps a missing table
    // from reaching substr().
    const std::string after = calls().substr(calls().find(table) + table.size());
    EXPECT_EQ(after.substr(0, c.expectAfterTable.size()), c.expectAfterTable) << c.what << ": " << calls();
  }
}

// A re-read that never shows the new partition, or one udisks2 refuses,
// fails with one message naming the device; no file system is made.
TEST_F(LinuxDiskFormatTest, AnOperatorsRereadThatBringsNoNewPartitionFails) {
  system_.privileged = [] { return false; };
  useUdisks();
  const std::string dev = system_.paths.dev;
  struct Case {
    const char* what;
    std::string busctlSays;
    int busctlStatus;
    bool partitionGone;
    std::string expect;
  } cases[] = {
      {"old partition stays", "", 0, false,
       "\\\\.\\PHYSICALDRIVE3: the new partition sdb1 did not appear on " + dev +
           "/sdb within 0.3 s (partition table re-read by udisks2); the kernel still shows the old sdb1"},
      {"no partition at all", "", 0, true,
       "\\\\.\\PHYSICALDRIVE3: the new partition sdb1 did not appear on " + dev +
           "/sdb within 0.3 s (partition table re-read by udisks2)"},
      {"polkit refuses", "Call failed: Not authorized to perform operation.", 1, false,
       "\\\\.\\PHYSICALDRIVE3: re-read partitions failed (" + system_.tools.busctl +
           " exit status 1: Call failed: Not authorized to perform operation.)"},
  };
  // A fresh machine per case, because one case deletes the partition's folder.
  for (const Case& c : cases) {
    FakeSysfs machine;
    useMachine(machine);
    // Only the old place is wanted here. The returned shell text is dropped, so nothing ever moves
    // sdb1 to its new place.
    static_cast<void>(oldPartitionUntilReread());
    // Removes the real folder; the class/block/sdb1 link stays but leads nowhere.
    if (c.partitionGone) fs::remove_all(machine.blockDir("sdb") / "sdb1");
    // The tool prints its complaint, and the report must quote it together with the exit status.
    // The script's path does not change, so the expected text built before the loop still matches.
    system_.tools.busctl = standIn("busctl", c.busctlStatus, c.busctlSays.empty() ? "" : "echo '" + c.busctlSays + "'");
    ::unlink(dir_.file("calls").c_str());
    DiskFormatReport report;
    EXPECT_NE(LinuxDiskFormatter(system_).format(request(), &report), 0) << c.what;
    // The whole message is compared, including whether it mentions an old sdb1 that is still
    // shown.
    EXPECT_EQ(report.error, c.expect) << c.what;
    EXPECT_EQ(calls().find("mkfs"), std::string::npos) << c.what << ": " << calls();
    EXPECT_EQ(calls().find("blockdev"), std::string::npos) << c.what << ": " << calls();
  }
}

// A parallel run formats every bridge's disk with the same formatter at
// once: a failure names its own disk, whatever another call does meanwhile.
TEST_F(LinuxDiskFormatTest, ParallelFormatsNameTheirOwnDisk) {
  // The second bridge sits on port 2-2 and its disk sdc has node sg4, hence \\.\PHYSICALDRIVE4
  // below.
  const std::string secondUsb = "pci0000:00/0000:00:14.0/usb2/2-2/2-2:1.0";
  sysfs_.addUsbDevice("pci0000:00/0000:00:14.0/usb2/2-2", {{"idVendor", "1234"}});
  sysfs_.addScsiDevice(secondUsb, "7:0:0:0", kScsiTypeDisk, 4, "sdc");
  sysfs_.setBlockNumber("sdc", 8, 32);
  sysfs_.addPartition("sdc", "sdc1", 1, 8, 33);
  // The first disk's mkfs fails, but only once the second format has begun.
  const std::string begun = dir_.file("second-begun");
  // wipefs gets the disk as its second argument. When that is sdc, the script creates the marker
  // file that the first disk's mkfs waits for.
  system_.tools.wipefs = standIn("wipefs", 0, "case \"$2\" in */sdc) : > '" + begun + "' ;; esac");
  // The partition is the third argument, after -L and the label. For sdb1 the script looks for the
  // marker every 0.1 s, at most 600 times (about 60 s), and then fails either way, so the test
  // cannot hang. For sdc1 it succeeds at once.
  system_.tools.mkfsExfat = standIn("mkfs.exfat", 0,
                                    "case \"$3\" in */sdb1) i=0; while [ ! -e '" + begun + "' ] && [ $i -lt 600 ]; "
                                    "do sleep 0.1; i=$((i + 1)); done; exit 1 ;; esac");
  LinuxDiskFormatter formatter(system_);
  // The formatter is shared, but each call has its own report; the reports are read only after
  // both threads have joined.
  DiskFormatReport first, second;
  DiskFormatRequest other = request();
  other.devicePath = "\\\\.\\PHYSICALDRIVE4";
  other.usbNodeId = machineRoot_ + "/devices/" + secondUsb;
  int32_t firstStatus = 0, secondStatus = 0;
  std::thread firstRun([&] { firstStatus = formatter.format(request(), &first); });
  std::thread secondRun([&] { secondStatus = formatter.format(other, &second); });
  firstRun.join();
  secondRun.join();
  EXPECT_EQ(secondStatus, 0) << second.error;
  EXPECT_EQ(firstStatus, kErrorGenFailure);
  // rfind() from position 0 finds the text only at the very start, so the message must open with
  // the first disk's name.
  EXPECT_EQ(first.error.rfind("\\\\.\\PHYSICALDRIVE3: make exFAT failed", 0), 0u) << first.error;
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
    // The labels hold characters a shell would act on. They must reach mkfs unchanged and as one
    // argument, which shows that no shell reads the command line. The FAT32 label has 10
    // characters, within that file system's limit of 11.
    DiskFormatRequest r = request(c.fs, c.fs == FileSystem::Fat32 ? "A LABEL $x" : "A label; $(x)");
    r.partitionStyle = c.style;
    DiskFormatReport report;
    ASSERT_EQ(LinuxDiskFormatter(system_).format(r, &report), 0) << report.error;
    EXPECT_NE(calls().find(c.expectTable), std::string::npos) << calls();
    EXPECT_NE(calls().find(c.expectMkfs), std::string::npos) << calls();
  }
}

// Root unmounts with umount(8); an operator, who may not, through
// udisks2 when it runs.
TEST_F(LinuxDiskFormatTest, UnmountsTheBridgesOwnVolumeFirst) {
  // The mount table writes the space in the mount point as \040, and the tool must get it decoded
  // as "OLD NAME". The number 8:17 is sdb1. A volume mounted here is unmounted first, unlike the
  // ext4 mount at /mnt/data in RefusesAndRunsNothing, which makes the formatter refuse.
  writeText(system_.paths.mountTable, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                               "40 22 8:17 / /media/op/OLD\\040NAME rw - exfat " + system_.paths.dev + "/sdb1 rw\n");
  struct Case {
    bool privileged, udisks;
    // Without root and without udisks2, umount is still tried as the last resort.
    std::string expect;
  } cases[] = {
      {true, true, "umount [/media/op/OLD NAME]\n"},
      {false, false, "umount [/media/op/OLD NAME]\n"},
      {false, true, "udisksctl [unmount] [--no-user-interaction] [--block-device] [" + system_.paths.dev + "/sdb1]\n"},
  };
  for (const Case& c : cases) {
    system_.privileged = [&c] { return c.privileged; };
    // An earlier case may have switched udisks2 on, so it is switched off before each one.
    system_.udisksRunDir = dir_.file("no-udisks");
    if (c.udisks) useUdisks();
    ::unlink(dir_.file("calls").c_str());
    // The stand-in cannot change the table; the second look must then
    // refuse, since the volume would still be mounted.
    DiskFormatReport report;
    EXPECT_EQ(LinuxDiskFormatter(system_).format(request(), &report), kErrorBusy);
    // The unmount is the only call in the log, so the disk was not wiped while its volume was
    // still mounted.
    EXPECT_EQ(calls(), c.expect);
    EXPECT_NE(report.error.find("still mounted"), std::string::npos);
  }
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
  // The other bridge's folder exists, so that case is refused because sdb does not lie below it,
  // not because the folder is missing.
  fs::create_directories(otherBridge);
  const std::string rootMount = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
  const std::string noSwap = "Filename Type Size Used Priority\n";
  // Each case spoils one thing and leaves the rest valid. "Twelve chars" is 12 characters long,
  // one more than the 11 allowed. In "no bridge" the node is empty, which must not pass as the
  // parent of every disk.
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
    writeText(system_.paths.mountTable, c.mountinfo);
    writeText(system_.paths.swaps, c.swaps);
    DiskFormatRequest r = request(c.fs, c.label);
    r.usbNodeId = c.usbNode;
    DiskFormatReport report;
    EXPECT_NE(LinuxDiskFormatter(system_).format(r, &report), 0) << c.what;
    EXPECT_NE(report.error.find(c.expect), std::string::npos) << c.what << ": " << report.error;
    // The message must begin with the path the caller used, so a station with several drives can
    // tell which one was refused.
    EXPECT_EQ(report.error.rfind("\\\\.\\PHYSICALDRIVE3: ", 0), 0u) << c.what << ": " << report.error;
    // An empty log shows that these checks are done before the first tool starts, while the disk
    // is still untouched.
    EXPECT_EQ(calls(), "") << c.what;
  }
}

// A disk the machine uses through a device built on it, as swap or at a
// mount point of its own is refused, naming the user; nothing runs.
TEST_F(LinuxDiskFormatTest, RefusesADiskInUseNamingWhatUsesIt) {
  struct Case {
    const char* what;
    // Changes a machine that already has sdb and sdb1; `dev` is the folder that device nodes are
    // named in.
    std::function<void(FakeSysfs&, const std::string& dev)> use;
    std::string expect;
  };
  const Case cases[] = {
      {"LVM volume at /home",
       [](FakeSysfs& m, const std::string&) {
         // The mount carries dm-0's number, 253:0, and not that of sdb1. The link in sdb1's
         // holders folder is what ties the two together.
         m.addHolder("sdb1", "dm-0", 253, 0, {{"dm/name", "vg0-home"}});
         m.setMounts({"22 1 8:1 / / rw - ext4 /dev/sda1 rw", mountLine(40, 253, 0, "/home", "ext4")});
       },
       "sdb1 is in use by dm-0 (device mapper vg0-home) mounted at /home"},
      {"LVM on an encrypted partition at /",
       [](FakeSysfs& m, const std::string&) {
         m.addHolder("sdb1", "dm-0", 253, 0, {{"dm/name", "luks-1f2e"}});
         // dm-1 is built on dm-0, which is built on sdb1, so holders must be followed through more
         // than one level. The message lists the chain from the partition upwards.
         m.addHolder("dm-0", "dm-1", 253, 1, {{"dm/name", "vg0-root"}});
         m.setMounts({mountLine(22, 253, 1, "/", "ext4")});
       },
       "sdb1 is in use by dm-0 (device mapper luks-1f2e), dm-1 (device mapper vg0-root) mounted at /"},
      {"RAID member, nothing mounted",
       [](FakeSysfs& m, const std::string&) { m.addHolder("sdb1", "md0", 9, 0, {{"md/level", "raid1"}}); },
       "sdb1 is in use by md0 (RAID raid1)"},
      {"whole-disk volume used as swap",
       [](FakeSysfs& m, const std::string& dev) {
         // The holder sits on the whole disk, so looking at the partitions alone would miss it.
         // The swap list names it by device path, not by number.
         m.addHolder("sdb", "dm-2", 253, 2, {{"dm/name", "vg1-swap"}});
         m.setSwaps({dev + "/dm-2"});
       },
       "sdb is in use by dm-2 (device mapper vg1-swap) used as swap"},
      {"swap on the partition",
       [](FakeSysfs& m, const std::string& dev) { m.setSwaps({"/dev/sda2", dev + "/sdb1"}); },
       "sdb1 holds swap space of this machine"},
      {"second partition mounted elsewhere",
       [](FakeSysfs& m, const std::string&) {
         // The format would make sdb1 anew, but it wipes the whole disk, so a mounted sdb2 must
         // stop it too.
         m.addPartition("sdb", "sdb2", 2, 8, 18);
         m.setMounts({"22 1 8:1 / / rw - ext4 /dev/sda1 rw", mountLine(41, 8, 18, "/srv/data", "xfs")});
       },
       "sdb2 is mounted at /srv/data"},
      {"btrfs mount known by its source only",
       [](FakeSysfs& m, const std::string& dev) {
         // The mount's number, 0:57, belongs to no block device here, so only the source field
         // ties it to sdb1.
         m.setMounts({"22 1 8:1 / / rw - ext4 /dev/sda1 rw",
                      "42 22 0:57 / /var/lib/data rw - btrfs " + dev + "/sdb1 rw"});
       },
       "sdb1 is mounted at /var/lib/data"},
  };
  for (const Case& c : cases) {
    FakeSysfs machine;
    useMachine(machine);
    // Must follow useMachine(), which creates sdb1 and sets the mount and swap tables that `use`
    // then replaces.
    c.use(machine, system_.paths.dev);
    DiskFormatReport report;
    EXPECT_NE(LinuxDiskFormatter(system_).format(request(), &report), 0) << c.what;
    EXPECT_NE(report.error.find(c.expect), std::string::npos) << c.what << ": " << report.error;
    EXPECT_EQ(calls(), "") << c.what;
  }
}

// The disk leaves after partitioning and its name goes to another device
// before the file system is made: the new sdb1 is not this bridge's.
TEST_F(LinuxDiskFormatTest, RefusesANewPartitionThatIsNotOnTheSameDisk) {
  struct Case {
    const char* what;
    const char* port;  // where the disk named sdb is found after partitioning
    const char* hctl;
    std::string expect;
  };
  const Case cases[] = {
      {"another disk on another port", "pci0000:00/0000:00:14.0/usb2/2-2/2-2:1.0", "7:0:0:0",
       "sdb1 now belongs to another device"},
      {"a new SCSI device on the same port", kBridgeUsb, "8:0:0:0", "sdb1 now belongs to another device"},
      {"no partition", nullptr, nullptr, "the new partition sdb1 did not appear"},
  };
  for (const Case& c : cases) {
    FakeSysfs machine;
    useMachine(machine);
    std::string then = "rm '" + machine.root() + "/class/block/sdb1'";
    if (c.port) {
      // On the bridge's own port the USB device exists already, and adding it again would throw on
      // its bus link.
      if (std::string(c.port) != kBridgeUsb) {
        machine.addUsbDevice(fs::path(c.port).parent_path().string(), {{"idVendor", "5678"}});
      }
      // Added without a block device: until the script runs, sdb still belongs to the first SCSI
      // device and the early checks pass.
      machine.addScsiDevice(c.port, c.hctl, kScsiTypeDisk, 4);
      const std::string to = machine.deviceDir(c.hctl).string() + "/block";
      // Moves the whole sdb folder, sdb1 included, below the new SCSI device and points both class
      // links there. With -n, ln replaces an old link instead of creating a new one inside the
      // folder it leads to. The disk's relative "device" link then leads to the new SCSI device.
      then = "mkdir -p '" + to + "' && mv '" + machine.blockDir("sdb").string() + "' '" + to + "/sdb' && "
             "ln -sfn '" + to + "/sdb' '" + machine.root() + "/class/block/sdb' && "
             "ln -sfn '" + to + "/sdb/sdb1' '" + machine.root() + "/class/block/sdb1'";
    }
    system_.tools.udevadm = standIn("udevadm", 0, then);
    ::unlink(dir_.file("calls").c_str());
    DiskFormatReport report;
    EXPECT_NE(LinuxDiskFormatter(system_).format(request(), &report), 0) << c.what;
    EXPECT_NE(report.error.find(c.expect), std::string::npos) << c.what << ": " << report.error;
    // Shows that the run got past partitioning, so the refusal comes from the later check and not
    // from the ones at the start.
    EXPECT_NE(calls().find("udevadm [settle]"), std::string::npos) << c.what;
    EXPECT_EQ(calls().find("mkfs"), std::string::npos) << c.what << ": " << calls();
  }
}

TEST_F(LinuxDiskFormatTest, RefusesADiskThatIsNotOnUsb) {
  FakeSysfs plain;
  plain.addScsiDevice("pci0000:00/0000:00:17.0/ata1", "0:0:0:0", kScsiTypeDisk, 3, "sdb");
  // Only the sysfs root changes; the mount and swap tables stay those of the fixture's machine.
  system_.paths.sys = plain.root();
  DiskFormatRequest r = request();
  // This node really is above the disk, so the test for lying below the bridge holds and the
  // missing USB device must be what refuses.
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
  // "mount [" is also part of "umount [", so this rules out both calls.
  EXPECT_EQ(calls().find("mount ["), std::string::npos);
  // A program that cannot be found gives its own code, unlike one that runs and fails. wipefs
  // comes first, so the mkfs that still fails is not reached.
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
  // The temporary stream creates the empty file, and the comma operator passes on just the path to
  // be resized.
  fs::resize_file((std::ofstream(system_.paths.dev + "/sdb1"), system_.paths.dev + "/sdb1"), 8 << 20);
  system_.tools.wipefs = "/usr/sbin/wipefs";
  system_.tools.sfdisk = "/usr/sbin/sfdisk";
  system_.tools.mkfsExfat = "/usr/sbin/mkfs.exfat";
  // The kernel shows sdb1 where sfdisk puts the one partition of a GPT
  // table on 16 MiB: from 1 MiB to the last whole MiB before the backup table.
  writeText(machineRoot_ + "/class/block/sdb1/size", "28672\n");
  // sdb1 still starts at sector 2048, so with 28672 sectors (14 MiB) it ends at sector 30720,
  // which is 15 MiB into the 16 MiB disk.
  DiskFormatReport report;
  ASSERT_EQ(LinuxDiskFormatter(system_).format(request(), &report), 0) << report.error;
  std::ifstream disk(system_.paths.dev + "/sdb", std::ios::binary);
  char header[8];
  // The GPT header fills the second 512-byte sector and begins with this signature.
  disk.seekg(512).read(header, 8);
  EXPECT_EQ(std::string(header, 8), "EFI PART");
  std::ifstream part(system_.paths.dev + "/sdb1", std::ios::binary);
  // An exFAT boot sector has the file system's name, padded with spaces to 8 characters, from byte
  // 3 on.
  part.seekg(3).read(header, 8);
  EXPECT_EQ(std::string(header, 8), "EXFAT   ");
}

// Only a volume the formatter mounted is unmounted again, by the same
// means, and an unmount that fails keeps it ours for the next try.
TEST_F(LinuxDiskFormatTest, ReleaseUnmountsOnlyTheVolumesItMounted) {
  // The ledger is the link between the two classes: the formatter records its mount there, and the
  // volume control looks there before it unmounts.
  MountLedger ledger;
  DiskFormatReport report;
  ASSERT_EQ(LinuxDiskFormatter(system_, &ledger).format(request(), &report), 0) << report.error;
  const std::string point = report.mountPoint;
  LinuxVolumeControl volumes(system_, ledger);
  // Starts as true so that release() has to clear it.
  bool unmounted = true;
  std::string error;
  // A mount point missing from the ledger is no error: the call succeeds, reports that nothing was
  // unmounted and runs no tool.
  EXPECT_EQ(volumes.release("/media/op/SOMEONE ELSE", &unmounted, &error), 0) << error;
  EXPECT_FALSE(unmounted);
  EXPECT_EQ(calls().find("umount"), std::string::npos) << calls();

  system_.tools.umount = standIn("umount", 32);
  LinuxVolumeControl failing(system_, ledger);
  // The failure must leave the entry in the ledger, or the next release would treat the volume as
  // someone else's.
  EXPECT_NE(failing.release(point, &unmounted, &error), 0);
  EXPECT_FALSE(unmounted);
  EXPECT_NE(error.find(point + ": unmount failed"), std::string::npos) << error;

  system_.tools.umount = standIn("umount", 0);
  LinuxVolumeControl working(system_, ledger);
  EXPECT_EQ(working.release(point, &unmounted, &error), 0) << error;
  EXPECT_TRUE(unmounted);
  const std::string once = "umount [" + point + "]\n";
  // The log ends with two equal lines, one from the failed try and one from the successful one, so
  // both used the same command.
  EXPECT_EQ(calls().substr(calls().size() - 2 * once.size()), once + once);
  // The successful release removed the entry, so a second one has nothing to do.
  EXPECT_EQ(working.release(point, &unmounted, &error), 0);
  EXPECT_FALSE(unmounted);
}

// A mount busy for a moment is tried again; one that stays busy fails
// the release and names the tool's answer.
TEST_F(LinuxDiskFormatTest, ReleaseTriesABusyMountAgain) {
  MountLedger ledger;
  DiskFormatReport report;
  ASSERT_EQ(LinuxDiskFormatter(system_, &ledger).format(request(), &report), 0) << report.error;
  const std::string point = report.mountPoint;
  const std::string once = dir_.file("busy-once");
  // The first run finds no marker file, creates it, reports busy and exits with 32; the next run
  // finds the marker and exits with 0. A single release() must therefore have called the tool
  // twice.
  system_.tools.umount = standIn("umount", 0, "[ -e '" + once + "' ] && exit 0; : > '" + once +
                                                  "'; echo 'umount: target is busy.'; exit 32");
  bool unmounted = false;
  std::string error;
  EXPECT_EQ(LinuxVolumeControl(system_, ledger).release(point, &unmounted, &error), 0) << error;
  EXPECT_TRUE(unmounted);

  // The release above took the mount off the ledger, so a new format has to put one there before
  // the next release can act.
  ASSERT_EQ(LinuxDiskFormatter(system_, &ledger).format(request(), &report), 0) << report.error;
  // Now busy on every try, so release() has to give up in the end.
  system_.tools.umount = standIn("umount", 32, "echo 'umount: target is busy.'");
  EXPECT_NE(LinuxVolumeControl(system_, ledger).release(report.mountPoint, &unmounted, &error), 0);
  EXPECT_FALSE(unmounted);
  EXPECT_NE(error.find("target is busy"), std::string::npos) << error;
}

TEST_F(LinuxDiskFormatTest, FlushNamesAMountPointThatIsNotThere) {
  MountLedger ledger;
  LinuxVolumeControl volumes(system_, ledger);
  std::string error;
  // The folder is not in the ledger, so flushing does not depend on who mounted the volume.
  EXPECT_EQ(volumes.flush(dir_.path(), &error), 0) << error;
  EXPECT_NE(volumes.flush(dir_.file("gone"), &error), 0);
  EXPECT_NE(error.find(dir_.file("gone")), std::string::npos) << error;
}

}  // namespace
}  // namespace platform::linuxbackend
