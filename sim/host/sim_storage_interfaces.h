// The storage interfaces of the simulated bench: the disk and CD-ROM of
// every bridge and plain USB disk that is on the bench (a restarting
// bridge is away for a while), and the volume on each disk's medium,
// mounted on a real folder.
#pragma once

#include "bench_slot.h"
#include "platform/storage_interfaces.h"

namespace platform {

class SimStorageInterfaces : public StorageInterfaces {
 public:
  explicit SimStorageInterfaces(Bench& bench);
  // Device paths (\\.\PHYSICALDRIVE<n>, \\.\CDROM<n>): disks, then CD-ROMs.
  std::vector<StorageInterface> present() override;
  // Interface paths, in bench order.
  std::vector<StorageInterface> presentOf(InterfaceClass interfaceClass) override;
  int32_t interfaceDeviceNumber(const std::string& interfacePath, DeviceNumber* out) override;
  int32_t volumeMountPoint(const std::string& volumeInterfacePath, std::string* mountPoint) override;
  int32_t volumeInfo(const std::string& mountPoint, VolumeInfo* out) override;

 private:
  Bench& bench_;
};

}  // namespace platform
