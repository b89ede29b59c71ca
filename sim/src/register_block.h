// Register access: the miscellaneous register block at the base the
// product revision selects, the USB 3 link state register, and any other
// address (reads 0 until written).
#pragma once

#include <cstdint>

#include "bridge_state.h"

namespace sim {

uint32_t readRegister(const BridgeState& state, uint32_t address);
void writeRegister(BridgeState& state, uint32_t address, uint32_t value);

// Values a freshly powered bridge shows in its registers.
void setDefaultRegisters(BridgeState& state);

}  // namespace sim
