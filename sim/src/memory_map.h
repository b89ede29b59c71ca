// The device memory map as far as memory commands reach it: the parameter
// window, the SPI flash behind its window, and the read-only blocks the host
// reads to unlock firmware writes.
#pragma once

#include <cstdint>

#include "bridge_state.h"

namespace sim {

enum class MemoryRegion { None, ParamWindow, Flash, UnlockBlock };

// Where [address, address + length) lies, if wholly inside one region.
struct MemorySpan {
  MemoryRegion region = MemoryRegion::None;
  uint32_t offset = 0;  // from the start of the region
};

MemorySpan locate(const BridgeState& state, uint32_t address, uint32_t length);

// Copies the span into `out`; false when the range is not readable memory.
[[nodiscard]] bool readMemory(const BridgeState& state, uint32_t address, uint8_t* out, uint32_t length);
// Stores `data` at the span; false when the range is not writable memory.
[[nodiscard]] bool writeMemory(BridgeState& state, uint32_t address, const uint8_t* data, uint32_t length);

}  // namespace sim
