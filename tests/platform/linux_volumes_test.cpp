// Disks, CD-ROMs and volumes of the Linux backend on the station machine:
// their interfaces, the volume facts, and the file systems a disk has in use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "linux_storage.h"
#include "mount_table.h"
#include "platform/linux_host.h"
#include "platform/win_error.h"
#include "station_machine.h"

namespace platform::linuxbackend {
namespace {

class LinuxVolumesTest : public ::testing::Test {
 protected:
  StationMachine machine_;
  // Declared after machine_ because it is built from that member's paths.
  LinuxStorageInterfaces storage_{machine_.tree.paths()};
};

TEST_F(LinuxVolumesTest, DisksAndCdromsWithTheirNodes) {
  const auto found = storage_.present();
  // Three disks and one CD-ROM drive, in the order of their SCSI generic numbers. The number in a
  // path is that same number: sg2 becomes physicaldrive2, and as the machine has no sg1 the list
  // goes from 0 to 2.
  ASSERT_EQ(found.size(), 4u);
  // In these rows type 7 goes with a disk and 2 with a CD-ROM drive. usbId joins idVendor and
  // idProduct of the USB device above the disk; an empty node means the node id is not compared,
  // merely required to be present.
  struct Expected {
    std::string path;
    uint32_t type;
    bool usb;
    std::string node;
    std::string usbId;
  } expected[] = {
      {"\\\\.\\physicaldrive0", 7, false, machine_.sataDisk, ""},  // "usb" in a controller name is no USB
      {"\\\\.\\physicaldrive2", 7, true, machine_.bridgeDisk, "1d6b:5530"},
      {"\\\\.\\cdrom3", 2, true, std::filesystem::path(machine_.bridgeDisk).parent_path().string() + "/6:0:0:1",
       "1d6b:5530"},
      {"\\\\.\\physicaldrive4", 7, true, "", "abcd:1234"},
  };
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].path, expected[i].path);
    EXPECT_EQ(found[i].deviceType, expected[i].type) << found[i].path;
    EXPECT_EQ(found[i].usb, expected[i].usb) << found[i].path;
    EXPECT_EQ(found[i].usbId, expected[i].usbId) << found[i].path;
    if (!expected[i].node.empty()) {
      EXPECT_EQ(found[i].nodeId, expected[i].node) << found[i].path;
    }
    EXPECT_FALSE(found[i].nodeId.empty());
  }
  EXPECT_EQ(storage_.presentOf(kInterfaceCdRom).size(), 1u);
  EXPECT_EQ(storage_.presentOf(kInterfaceDisk).size(), 3u);
}

TEST_F(LinuxVolumesTest, OneVolumePerMountedPartitionOrWholeDisk) {
  const auto volumes = storage_.presentOf(kInterfaceVolume);
  // The mount table decides what is a volume: its line for /proc has no block device, and the one
  // for / belongs to dm-0, which gets no volume of its own.
  ASSERT_EQ(volumes.size(), 3u);  // sda1, sdb1, sdc; sda2 is mounted through dm-0
  EXPECT_EQ(volumes[0].path, machine_.dev + "/sda1");
  EXPECT_EQ(volumes[0].deviceNumber, 0u);
  EXPECT_FALSE(volumes[0].usb);
  EXPECT_EQ(volumes[1].path, machine_.dev + "/sdb1");
  EXPECT_EQ(volumes[1].deviceType, 7u);
  // A volume carries the number of the disk it lies on, not of its partition: sdb1 is on sdb,
  // whose generic node is sg2. This is how a caller matches a volume to its drive.
  EXPECT_EQ(volumes[1].deviceNumber, 2u);
  EXPECT_TRUE(volumes[1].usb);
  EXPECT_EQ(volumes[1].interfaceClass, kInterfaceVolume);
  EXPECT_EQ(volumes[1].nodeId, machine_.bridgeDisk + "/block/sdb/sdb1");
  EXPECT_EQ(volumes[2].path, machine_.dev + "/sdc");
  EXPECT_EQ(volumes[2].deviceNumber, 4u);

  DeviceNumber number;
  ASSERT_EQ(storage_.interfaceDeviceNumber(volumes[1].path, &number), kErrorSuccess);
  EXPECT_EQ(number.deviceType, 7u);
  EXPECT_EQ(number.deviceNumber, 2u);
  // The list gives this path in lower case, so the lookup has to ignore case.
  ASSERT_EQ(storage_.interfaceDeviceNumber("\\\\.\\CDROM3", &number), kErrorSuccess);
  EXPECT_EQ(number.deviceType, 2u);
  // The machine has no sdb2, and below no ninth drive; both are reported as not found.
  EXPECT_EQ(storage_.interfaceDeviceNumber(machine_.dev + "/sdb2", &number), kErrorFileNotFound);
  EXPECT_EQ(storage_.interfaceDeviceNumber("\\\\.\\physicaldrive9", &number), kErrorFileNotFound);

  std::string mountPoint;
  ASSERT_EQ(storage_.volumeMountPoint(volumes[1].path, &mountPoint), kErrorSuccess);
  EXPECT_EQ(mountPoint, "/media/station/KX STATION");
  // The drive sr0 exists, but nothing is mounted from it, so there is no volume to ask about.
  EXPECT_EQ(storage_.volumeMountPoint(machine_.dev + "/sr0", &mountPoint), kErrorFileNotFound);
}

TEST_F(LinuxVolumesTest, VolumeFacts) {
  // The expected values are label, file system, partition style and read-only flag. For the
  // bridge, the label comes from udev's encoded form, KX\x20STATION, because the plain one has an
  // underscore for the space. In /boot/efi, FAT16 is reported as FAT, and GPT comes from the
  // record of the whole disk, as the partition's own record names no scheme.
  struct Case {
    std::string mountPoint;
    VolumeInfo expected;
  } cases[] = {
      {"/media/station/KX STATION", {"KX STATION", "exFAT", "MBR", false}},
      {"/media/station/STICK", {"STICK", "FAT32", "RAW", true}},  // whole disk, read-only
      {"/boot/efi", {"", "FAT", "GPT", false}},
      {"/", {"", "ext4", "", false}},     // a mapped device: no udev record here
      {"/proc", {"", "proc", "", false}},  // no block device at all
  };
  for (const Case& c : cases) {
    VolumeInfo info;
    ASSERT_EQ(storage_.volumeInfo(c.mountPoint, &info), kErrorSuccess) << c.mountPoint;
    EXPECT_EQ(info.label, c.expected.label) << c.mountPoint;
    EXPECT_EQ(info.fileSystem, c.expected.fileSystem) << c.mountPoint;
    EXPECT_EQ(info.partitionStyle, c.expected.partitionStyle) << c.mountPoint;
    EXPECT_EQ(info.readOnly, c.expected.readOnly) << c.mountPoint;
  }
  VolumeInfo info;
  // A folder that is no mount point gives the path error, not the file error used for unknown
  // volumes.
  EXPECT_EQ(storage_.volumeInfo("/media/nothing", &info), kErrorPathNotFound);
}

// A disc in the CD-ROM drive: a whole-device volume that reports the drive.
TEST_F(LinuxVolumesTest, MountedDisc) {
  machine_.tree.setUdevProperties("b11:0", {{"ID_FS_TYPE", "iso9660"}, {"ID_FS_LABEL", "SETUP"}});
  // This replaces the machine's whole mount table, so the disc is the one volume left. The numbers
  // 11 and 0 are those of sr0 and tie the line to the drive.
  machine_.tree.setMounts({mountLine(70, 11, 0, "/media/cd", "iso9660", "ro")});
  const auto volumes = storage_.presentOf(kInterfaceVolume);
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0].path, machine_.dev + "/sr0");
  EXPECT_EQ(volumes[0].deviceType, 2u);
  EXPECT_EQ(volumes[0].deviceNumber, 3u);
  VolumeInfo info;
  ASSERT_EQ(storage_.volumeInfo("/media/cd", &info), kErrorSuccess);
  // The kernel's name iso9660 is translated into the name Windows uses for it.
  EXPECT_EQ(info.fileSystem, "CDFS");
  EXPECT_EQ(info.label, "SETUP");
  EXPECT_TRUE(info.readOnly);
}

// Device numbers that do not fit pass the device over.
TEST_F(LinuxVolumesTest, OversizedDeviceNumber) {
  // The major number exceeds 64 bits while the minor, 17, is still right. A value that wrapped or
  // was cut off could match some other device, so sdb1 is dropped, leaving sda1 and sdc.
  std::ofstream(machine_.tree.blockDir("sdb1") / "dev") << "99999999999999999999:17\n";
  const auto volumes = storage_.presentOf(kInterfaceVolume);
  EXPECT_EQ(volumes.size(), 2u);
}

TEST_F(LinuxVolumesTest, ReadOnlyFromTheDiskFlag) {
  // The mount line for sdb1 says rw, so the flag can only come from the disk above the partition.
  machine_.tree.setBlockAttribute("sdb", "ro", "1");
  VolumeInfo info;
  ASSERT_EQ(storage_.volumeInfo("/media/station/KX STATION", &info), kErrorSuccess);
  EXPECT_TRUE(info.readOnly);
}

// What a format step needs to refuse a disk the system is using.
TEST_F(LinuxVolumesTest, FileSystemsInUseOnADisk) {
  // The braces hold device type and device number, so {7, 0} is the SATA disk with generic node
  // sg0.
  const auto system = storage_.mountedFileSystems({7, 0});
  ASSERT_EQ(system.size(), 3u);
  EXPECT_EQ(system[0].device, machine_.dev + "/sda1");
  EXPECT_EQ(system[0].mountPoint, "/boot/efi");
  EXPECT_EQ(system[1].device, machine_.dev + "/sda3");
  // Swap has no mount point, yet it uses the disk, so a fixed text stands in its place.
  EXPECT_EQ(system[1].mountPoint, "[SWAP]");
  // sda2 is not mounted itself; its holder dm-0 is. The search must follow holders, or the disk
  // that carries / would look less used than it is.
  EXPECT_EQ(system[2].device, machine_.dev + "/dm-0");
  EXPECT_EQ(system[2].mountPoint, "/");
  const auto bridge = storage_.mountedFileSystems({7, 2});
  ASSERT_EQ(bridge.size(), 1u);
  EXPECT_EQ(bridge[0].mountPoint, "/media/station/KX STATION");
  EXPECT_EQ(bridge[0].fileSystem, "exFAT");
  // A drive with nothing mounted and a drive that does not exist both give an empty list, so an
  // empty result does not prove that the disk is there.
  EXPECT_TRUE(storage_.mountedFileSystems({2, 3}).empty());
  EXPECT_TRUE(storage_.mountedFileSystems({7, 9}).empty());
}

// Nodes whose attributes are missing are passed over, never a crash.
TEST_F(LinuxVolumesTest, MissingAttributesPassTheNodeOver) {
  // Without its dev file sdb1 cannot be matched to the mount line for 8:17.
  std::filesystem::remove(machine_.tree.blockDir("sdb1") / "dev");
  // Without a type the stick is no longer known as a disk, and the volume on sdc goes with it.
  // That leaves sda1, and three of the four devices.
  std::filesystem::remove(machine_.tree.deviceDir("7:0:0:0") / "type");
  const auto volumes = storage_.presentOf(kInterfaceVolume);
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0].path, machine_.dev + "/sda1");
  EXPECT_EQ(storage_.present().size(), 3u);
  machine_.tree.setMounts({});
  EXPECT_TRUE(storage_.presentOf(kInterfaceVolume).empty());
}

TEST(LinuxMountTable, Lines) {
  MountEntry entry;
  // The fields up to the mount options have fixed places. Optional fields such as master:1 may
  // follow in any number, so the lone dash marks where the file system type, source and its
  // options begin. A space in a path is written as octal \040.
  ASSERT_TRUE(parseMountLine("36 35 98:0 /mnt1 /mnt/a\\040b rw,noatime master:1 - ext3 /dev/root rw,errors=continue",
                             &entry));
  EXPECT_EQ(entry.mountId, 36u);
  EXPECT_EQ(entry.major, 98u);
  EXPECT_EQ(entry.minor, 0u);
  EXPECT_EQ(entry.root, "/mnt1");
  EXPECT_EQ(entry.mountPoint, "/mnt/a b");
  EXPECT_EQ(entry.fileSystem, "ext3");
  EXPECT_FALSE(entry.readOnly);
  // No optional field comes before the dash here. The mount options say rw and the last field says
  // ro; either one is enough to make the entry read-only.
  ASSERT_TRUE(parseMountLine("7 1 8:1 / /m rw - vfat /dev/sdb1 ro,fmask=0022", &entry));
  EXPECT_TRUE(entry.readOnly);  // the file system is read-only
  // In turn: an empty line, too few fields, an id that is no number, no source after the type, a
  // device number without a colon, no dash, and nothing behind the dash.
  for (const char* bad : {"", "1 2 3", "x 1 8:1 / /m rw - vfat", "1 1 8-1 / /m rw - vfat /dev/x rw",
                          "1 1 8:1 / /m rw shared:1 vfat /dev/x rw", "1 1 8:1 / /m rw -"})
    EXPECT_FALSE(parseMountLine(bad, &entry)) << bad;
}

// This machine has no disks behind a SCSI generic node, or some: nothing
// fails either way.
TEST(LinuxVolumesHere, ThisMachine) {
  const auto host = createLinuxHost();
  for (const StorageInterface& volume : host->storage().presentOf(kInterfaceVolume)) {
    std::string mountPoint;
    // Volumes are derived from mounts, so one that is listed should have a mount point to give.
    EXPECT_EQ(host->storage().volumeMountPoint(volume.path, &mountPoint), kErrorSuccess);
  }
  VolumeInfo info;
  // The root is mounted on any running system, though not necessarily from a block device, so a
  // file system name is all that can be expected.
  EXPECT_EQ(host->storage().volumeInfo("/", &info), kErrorSuccess);
  EXPECT_FALSE(info.fileSystem.empty());
}

}  // namespace
}  // namespace platform::linuxbackend
