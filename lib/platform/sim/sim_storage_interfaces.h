// The storage interfaces of the simulated bench: one USB disk per bridge
// that is on the bench (a restarting bridge is away for a while).
#pragma once

#include "bench_slot.h"
#include "platform/storage_interfaces.h"

namespace platform {

class SimStorageInterfaces : public StorageInterfaces {
 public:
  explicit SimStorageInterfaces(Bench& bench);
  std::vector<StorageInterface> present() override;
  std::vector<StorageInterface> presentOf(InterfaceClass interfaceClass) override;
  int32_t interfaceDeviceNumber(const std::string& interfacePath, DeviceNumber* out) override;
  int32_t volumeMountPoint(const std::string& volumeInterfacePath, std::string* mountPoint) override;
  int32_t volumeInfo(const std::string& mountPoint, VolumeInfo* out) override;

 private:
  Bench& bench_;
};

}  // namespace platform
