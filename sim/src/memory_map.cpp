/*
 * Turns device addresses into a region and an offset, then copies to or from the memory behind it.
 * readMemory() and writeMemory() leave the range check to locate() and switch on its answer, so a
 * range that runs past its region fails before any byte moves. Unlock blocks have computed
 * contents and refuse writes.
 */
#include "memory_map.h"

#include <algorithm>

#include "protocol/vendor_protocol.h"
#include "spi_flash.h"

namespace sim {
namespace {

bool inside(uint32_t address, uint32_t length, uint32_t base, uint64_t size) {
  // The first test keeps the subtraction from wrapping, and 64 bits keep the sum from overflowing.
  // With base 0x1000 and size 0x100, address 0x10F0 fits 0x10 bytes but not 0x11.
  return address >= base && uint64_t(address) - base + length <= size;
}

// The unlock blocks hold fixed bytes; what they are does not matter to the
// host, only that the read succeeds.
uint8_t unlockByte(uint32_t blockAddress, uint32_t index) {
  return static_cast<uint8_t>((blockAddress >> 8) ^ (index * 0x3B));
}

}  // namespace

MemorySpan locate(const BridgeState& state, uint32_t address, uint32_t length) {
  if (inside(address, length, protocol::kParamWindow, protocol::kParamWindowSize))
    return {MemoryRegion::ParamWindow, address - protocol::kParamWindow};
  if (inside(address, length, protocol::kFlashWindow, state.flash.size()))
    return {MemoryRegion::Flash, address - protocol::kFlashWindow};
  for (const protocol::MemBlock& block :
       {protocol::kUnlockBlockFlash, protocol::kUnlockBlockRomOrGolden}) {
    if (inside(address, length, block.address, block.length))
      return {MemoryRegion::UnlockBlock, address - block.address};
  }
  return {};
}

bool readMemory(const BridgeState& state, uint32_t address, uint8_t* out, uint32_t length) {
  const MemorySpan span = locate(state, address, length);
  switch (span.region) {
    case MemoryRegion::ParamWindow:
      // The range was checked against kParamWindowSize, so the vector must hold at least that many
      // bytes.
      std::copy_n(state.paramWindow.begin() + span.offset, length, out);
      return true;
    case MemoryRegion::Flash:
      std::copy_n(state.flash.begin() + span.offset, length, out);
      return true;
    case MemoryRegion::UnlockBlock:
      // address - span.offset is the block's start, so a byte reads the same alone or within the
      // whole block.
      for (uint32_t i = 0; i < length; ++i) out[i] = unlockByte(address - span.offset, span.offset + i);
      return true;
    case MemoryRegion::None:
      break;
  }
  return false;
}

bool writeMemory(BridgeState& state, uint32_t address, const uint8_t* data, uint32_t length) {
  const MemorySpan span = locate(state, address, length);
  switch (span.region) {
    case MemoryRegion::ParamWindow:
      std::copy_n(data, length, state.paramWindow.begin() + span.offset);
      return true;
    case MemoryRegion::Flash:
      // Both calls take offsets from the start of the flash, not device addresses.
      programFlash(state.flash, span.offset, data, length);
      state.flashWork.addWrite(span.offset, length);
      return true;
    case MemoryRegion::UnlockBlock:
    case MemoryRegion::None:
      break;
  }
  return false;
}

}  // namespace sim
