// The storage interfaces of the simulated bench: one USB disk per bridge.
#pragma once

#include "bench_slot.h"
#include "platform/storage_interfaces.h"

namespace platform {

class SimStorageInterfaces : public StorageInterfaces {
 public:
  explicit SimStorageInterfaces(const Bench& bench);
  std::vector<StorageInterface> present() override;

 private:
  const Bench& bench_;
};

}  // namespace platform
