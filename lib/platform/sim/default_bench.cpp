/*
 * Supplies a fixed set of bridge configurations, each with its own seed.
 */
#include "default_bench.h"

namespace platform {
namespace {

sim::BridgeConfig bridge(const char* name, int modelId, const char* revision, uint32_t jedecId,
                         uint32_t flashSize, uint32_t maxBufSize, uint64_t seed) {
  sim::BridgeConfig c;
  c.name = name;
  c.modelId = modelId;
  c.productRevision = revision;
  c.jedecId = jedecId;
  c.flashSize = flashSize;
  c.maxBufSize = maxBufSize;
  c.seed = seed;
  return c;
}

}  // namespace

// The JEDEC value holds its first byte lowest, and its capacity byte must agree with the flash
// size: 0x001540EF reads EF, 40, 15, 00, and 2^0x15 is 2 MiB.
std::vector<sim::BridgeConfig> defaultBench() {
  constexpr uint32_t kMiB = 1u << 20;
  // JEDEC bytes as returned: manufacturer, memory type, capacity (2^n bytes), 0.
  return {
      bridge("bench-1", 0, "1.00", 0x001540EF, 2 * kMiB, 0x10000, 1),
      bridge("bench-2", 1, "2.02", 0x001640C8, 4 * kMiB, 0x8000, 2),
      bridge("bench-3", 2, "1.01", 0x001440EF, 1 * kMiB, 0x4000, 3),
      bridge("bench-4", 3, "2.01", 0x001520C2, 2 * kMiB, 0x10000, 4),
  };
}

}  // namespace platform
