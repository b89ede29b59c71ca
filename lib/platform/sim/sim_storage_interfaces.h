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

 private:
  Bench& bench_;
};

}  // namespace platform
