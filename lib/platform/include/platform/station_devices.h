// The machine's storage device nodes and USB devices as a station's set-up
// sees them: which node belongs to which USB id, and which disks the
// machine itself runs on. Read from sysfs and the kernel's tables; nothing
// is opened.
#pragma once

#include <string>
#include <vector>

#include "platform/linux_paths.h"

namespace platform {

struct StorageNode {
  std::string name;         // "sg3", "sdb", "sdb1", "sr0", "nvme0n1"
  std::string node;         // its device node, "<dev>/sdb"
  bool usb = false;         // sits below a USB device
  std::string usbId;        // that device's "vendor:product"; empty when unknown or not on USB
  bool systemDisk = false;  // on a disk that holds a file system the machine runs on, or swap
};

// Every SCSI generic node with the block devices of its disk or CD-ROM
// (partitions included), then every other block device of the machine.
std::vector<StorageNode> storageNodes(const LinuxPaths& paths);

struct UsbDeviceFacts {
  std::string port;  // "1-1.2"; "usb1" for a root hub
  std::string id;    // "vendor:product"
  bool hub = false;  // device class 09
};

// Every USB device, root hubs included, by port name.
std::vector<UsbDeviceFacts> usbDevices(const LinuxPaths& paths);

}  // namespace platform

namespace platform {

// The programs the disk formatter runs, by the absolute paths it runs them
// from, each with the Debian package that brings it (the optional desktop
// mounter left out).
struct FormatterTool {
  std::string path;
  std::string package;
};
std::vector<FormatterTool> formatterTools();

}  // namespace platform
