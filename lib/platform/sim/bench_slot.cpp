#include "bench_slot.h"

namespace platform {

BenchSlot::BenchSlot(const sim::BridgeConfig& config, uint32_t number)
    : bridge(config), deviceNumber(number), path(physicalDrivePath(number)) {}

std::string physicalDrivePath(uint32_t number) {
  return "\\\\.\\PHYSICALDRIVE" + std::to_string(number);
}

}  // namespace platform
