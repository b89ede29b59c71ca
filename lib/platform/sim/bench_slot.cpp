#include "bench_slot.h"

namespace platform {

BenchSlot::BenchSlot(const sim::BridgeConfig& config, uint32_t number)
    : bridge(config), deviceNumber(number), path(physicalDrivePath(number)) {}

void BenchSlot::persist() {
  if (stateDir.empty()) return;
  std::string error;
  if (!bridge.saveChanges(stateDir, &error) && saveError.empty()) saveError = error;
}

std::string physicalDrivePath(uint32_t number) {
  return "\\\\.\\PHYSICALDRIVE" + std::to_string(number);
}

}  // namespace platform
