// The SPI NOR flash behind the flash window, and its identification command.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

class HandlerTable;

constexpr uint8_t kErasedByte = 0xFF;

// Programs `length` bytes at `offset`. The firmware erases the sectors it
// writes before programming them, so the bytes simply replace what was there.
void programFlash(std::vector<uint8_t>& flash, uint32_t offset, const uint8_t* data,
                  uint32_t length);

void addFlashHandlers(HandlerTable& table);

}  // namespace sim
