// The device memory map as far as memory commands reach it: the parameter
// window, the SPI flash behind its window, and the read-only blocks the host
// reads to unlock firmware writes.
#pragma once

#include <cstdint>

#include "bridge_state.h"
#include "protocol/vendor_protocol.h"

namespace sim {

enum class MemoryRegion { None, ParamWindow, Flash, UnlockBlock };

// Where [address, address + length) lies, if wholly inside one region.
struct MemorySpan {
  MemoryRegion region = MemoryRegion::None;
  uint32_t offset = 0;  // from the start of the region
};

MemorySpan locate(const BridgeState& state, uint32_t address, uint32_t length);

// The unlock block the host must read before boot and flash changes, for
// the firmware running.
protocol::MemBlock unlockBlockOf(Firmware firmware);
// Whether a write of `length` bytes at `address` changes the flash or the
// parameter window (boot block and configuration page), which the firmware
// refuses until the write unlock read.
bool changesBootOrFlash(const BridgeState& state, uint32_t address, uint32_t length);

// Copies the span into `out`; false when the range is not readable memory.
[[nodiscard]] bool readMemory(const BridgeState& state, uint32_t address, uint8_t* out, uint32_t length);
// Stores `data` at the span; false when the range is not writable memory.
[[nodiscard]] bool writeMemory(BridgeState& state, uint32_t address, const uint8_t* data, uint32_t length);

}  // namespace sim
