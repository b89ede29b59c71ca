// One machine for the Linux backend's discovery tests, built on a FakeSysfs:
//
//   usb1 (xHCI at pci0000:00/0000:00:14.0, described by udev's database)
//     port 1: hub 1-1, 4 ports
//       port 2: hub 1-1.2 (a hub on a hub), 2 ports
//         port 1: bridge 1-1.2.1 with a disk (sg2, sdb, partition sdb1
//                 mounted) and a CD-ROM (sg3, sr0)
//       port 3: plain USB stick 1-1.3 (sg4, sdc, file system on the whole
//               disk, read-only)
//   usb2 (EHCI without a database entry), 1 port, empty
//   a SATA system disk (sg0, sda) below a controller whose name contains
//   "usb": sda1 /boot/efi, sda2 under dm-0 mounted at /, sda3 swap.
#pragma once

#include "fake_sysfs.h"

namespace platform::linuxbackend {

struct StationMachine {
  StationMachine();

  FakeSysfs tree;
  std::string bridge;     // node ids
  std::string bridgeDisk; // the bridge's SCSI disk device
  std::string stick;
  std::string sataDisk;
  std::string dev;        // where device nodes are named
};

constexpr char kBridgePort[] = "pci0000:00/0000:00:14.0/usb1/1-1/1-1.2/1-1.2.1";
constexpr char kStickPort[] = "pci0000:00/0000:00:14.0/usb1/1-1/1-1.3";

}  // namespace platform::linuxbackend
