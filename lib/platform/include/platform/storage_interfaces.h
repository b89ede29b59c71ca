// Storage interfaces present on the host: the disks, CD-ROM drives and
// volumes, with the path that DeviceIo::open takes (disks and CD-ROMs) and
// the device node that holds each interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device_io.h"

namespace platform {

// Interface classes; the values are also the bits of a notification mask.
enum InterfaceClass : uint32_t {
  kInterfaceDisk = 1,
  kInterfaceCdRom = 2,
  kInterfaceVolume = 4,
};

struct StorageInterface {
  // The interface path. Disks and CD-ROMs: what DeviceIo::open takes.
  // Volumes: what volumeMountPoint takes. Always lower case.
  std::string path;
  uint32_t deviceType = 7;  // 7 disk, 2 CD-ROM; a volume gives its disk's
  uint32_t deviceNumber = 0;
  bool usb = false;  // reached over USB
  std::string usbId;  // "1a2b:5530": the USB device's vendor:product; empty when unknown
  InterfaceClass interfaceClass = kInterfaceDisk;
  std::string nodeId;  // the device node holding the interface (UsbTree)
  // How the system names the device to its users (disks and CD-ROMs; empty
  // where it has no such name): the USB port path, bus then the port on
  // each hub down to the device ("1-3.2", as Linux names USB devices), the
  // SCSI generic node ("/dev/sg2"), the block device ("/dev/sdc",
  // "/dev/sr0") and the links to it below /dev/disk/by-path.
  std::string usbPort;
  std::string genericNode;
  std::string blockNode;
  std::vector<std::string> byPathLinks;
};

// What the system knows of a mounted volume. Texts it cannot tell are empty.
struct VolumeInfo {
  std::string label;
  std::string fileSystem;      // "exFAT", "NTFS", "FAT32", ...
  std::string partitionStyle;  // "MBR", "GPT", "RAW"; empty when unknown
  bool readOnly = false;
};

// A file system in use on a disk: mounted, or swap space.
struct MountedFileSystem {
  std::string device;      // what it is mounted from (a partition, a mapped device)
  std::string mountPoint;  // "[SWAP]" for swap space
  std::string fileSystem;  // as VolumeInfo::fileSystem
};

class StorageInterfaces {
 public:
  virtual ~StorageInterfaces() = default;
  // The disk and CD-ROM interfaces present now, ordered by device number.
  virtual std::vector<StorageInterface> present() = 0;
  // The present interfaces of one class, in the system's interface order.
  virtual std::vector<StorageInterface> presentOf(InterfaceClass interfaceClass) = 0;
  // Opens an interface path of any class and reads its storage device
  // number (a volume answers with its disk's). 0 or an error code; a path
  // that is gone gives kErrorFileNotFound.
  [[nodiscard]] virtual int32_t interfaceDeviceNumber(const std::string& interfacePath, DeviceNumber* out) = 0;
  // Where a volume interface is mounted (the drive letter's place); 0 or an
  // error code (kErrorFileNotFound for a volume that is not mounted).
  [[nodiscard]] virtual int32_t volumeMountPoint(const std::string& volumeInterfacePath, std::string* mountPoint) = 0;
  // Facts of the volume mounted at mountPoint. 0 or an error code.
  [[nodiscard]] virtual int32_t volumeInfo(const std::string& mountPoint, VolumeInfo* out) = 0;
  // Every file system in use on the disk or CD-ROM `device`: on any of its
  // partitions and on devices built on them. A disk with one must not be
  // repartitioned or formatted. The default looks through the volume
  // interfaces; a backend that knows more says more.
  virtual std::vector<MountedFileSystem> mountedFileSystems(const DeviceNumber& device);
};

}  // namespace platform
