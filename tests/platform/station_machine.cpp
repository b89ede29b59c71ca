/*
 * Builds the whole machine in one constructor: the USB tree with the SCSI devices below it, then
 * the SATA disk, and last the mounts and swaps. The parts find each other by device number: 8:17
 * is given to sdb1, names its udev record b8:17 and appears in its mount line, so a number has to
 * be changed in all of these places together. The tests check names, counts and order from here
 * literally.
 */
#include "station_machine.h"

#include "sysfs.h"

namespace platform::linuxbackend {

StationMachine::StationMachine() {
  const std::string xhci = "pci0000:00/0000:00:14.0";
  tree.addDevice(xhci);
  tree.setUdevProperties("+pci:0000:00:14.0", {{"ID_VENDOR_FROM_DATABASE", "Example Corp"},
                                               {"ID_MODEL_FROM_DATABASE", "Example xHCI Controller"}});
  std::filesystem::create_directories(tree.root() + "/bus/pci");
  // The last part of the subsystem link's target names the bus. Together with the folder name it
  // forms the key +pci:0000:00:14.0 of the udev record above.
  std::filesystem::create_directory_symlink(tree.root() + "/bus/pci", tree.root() + "/devices/" + xhci + "/subsystem");
  tree.addUsbDevice(xhci + "/usb1", {{"bDeviceClass", "09"}, {"maxchild", "2"}, {"product", "xHCI Host Controller"}});
  tree.addUsbDevice(xhci + "/usb1/1-1", {{"bDeviceClass", "09"}, {"maxchild", "4"}, {"product", "USB2.0 Hub"}});
  tree.addUsbDevice(xhci + "/usb1/1-1/1-1.2", {{"bDeviceClass", "09"}, {"maxchild", "2"}});
  bridge = tree.addUsbDevice(kBridgePort, {{"bDeviceClass", "00"},
                                            {"product", "KX5530 Bridge"},
                                            {"idVendor", "1d6b"},
                                            {"idProduct", "5530"},
                                            {"bcdDevice", "0202"}});
  // An endpoint folder, present so that listing the bridge's children has something to leave out.
  tree.addDevice(std::string(kBridgePort) + "/ep_00");
  const std::string bridgeInterface = std::string(kBridgePort) + "/1-1.2.1:1.0";
  tree.addDevice(bridgeInterface, {{"interface", "Mass Storage"}});
  tree.addScsiDevice(bridgeInterface, "6:0:0:0", kScsiTypeDisk, 2, "sdb", 511);
  tree.addScsiDevice(bridgeInterface, "6:0:0:1", kScsiTypeCdrom, 3, "sr0");
  // Links are resolved because node ids are compared as text with resolved paths.
  bridgeDisk = std::filesystem::canonical(tree.deviceDir("6:0:0:0")).string();
  tree.setBlockNumber("sdb", 8, 16);
  tree.addPartition("sdb", "sdb1", 1, 8, 17);
  tree.setBlockNumber("sr0", 11, 0);
  tree.setUdevProperties("b8:16", {{"ID_PART_TABLE_TYPE", "dos"}});
  tree.setUdevProperties("b8:17", {{"ID_FS_TYPE", "exfat"},
                                   {"ID_FS_LABEL", "KX_STATION"},
                                   {"ID_FS_LABEL_ENC", "KX\\x20STATION"},
                                   {"ID_PART_ENTRY_SCHEME", "dos"}});

  // There is no product and no bcdDevice, which the tests of the fallback description and the
  // shorter hardware id rely on.
  stick = tree.addUsbDevice(kStickPort, {{"bDeviceClass", "00"}, {"idVendor", "abcd"}, {"idProduct", "1234"}});
  tree.addScsiDevice(std::string(kStickPort) + "/1-1.3:1.0", "7:0:0:0", kScsiTypeDisk, 4, "sdc");
  tree.setBlockNumber("sdc", 8, 32);
  tree.setBlockAttribute("sdc", "ro", "1");
  tree.setUdevProperties("b8:32", {{"ID_FS_TYPE", "vfat"}, {"ID_FS_VERSION", "FAT32"}, {"ID_FS_LABEL", "STICK"}});

  tree.addUsbDevice("pci0000:00/0000:00:1d.0/usb2",
                    {{"bDeviceClass", "09"}, {"maxchild", "1"}, {"product", "EHCI Host Controller"}});

  tree.addScsiDevice("platform/soc/usb-sata.0/ata1", "0:0:0:0", kScsiTypeDisk, 0, "sda");
  sataDisk = std::filesystem::canonical(tree.deviceDir("0:0:0:0")).string();
  tree.setBlockNumber("sda", 8, 0);
  tree.addPartition("sda", "sda1", 1, 8, 1);
  tree.addPartition("sda", "sda2", 2, 8, 2);
  tree.addPartition("sda", "sda3", 3, 8, 3);
  // Makes dm-0 the holder of sda2, the one connection between the mount at / and the SATA disk.
  tree.addHolder("sda2", "dm-0", 253, 0);
  tree.setUdevProperties("b8:0", {{"ID_PART_TABLE_TYPE", "gpt"}});
  tree.setUdevProperties("b8:1", {{"ID_FS_TYPE", "vfat"}, {"ID_FS_VERSION", "FAT16"}});

  // Set before the swaps below, which build their device name from it.
  dev = tree.paths().dev;
  tree.setMounts({mountLine(21, 0, 20, "/proc", "proc"),
                  mountLine(29, 253, 0, "/", "ext4"),
                  mountLine(30, 8, 1, "/boot/efi", "vfat"),
                  mountLine(41, 8, 17, "/media/station/KX\\040STATION", "exfat", "rw,nosuid"),
                  mountLine(42, 8, 32, "/media/station/STICK", "vfat", "ro"),
                  "garbage line without fields"});
  tree.setSwaps({dev + "/sda3"});
}

}  // namespace platform::linuxbackend
