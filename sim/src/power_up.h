// What a simulated bridge shows when it is first put on the bench, and what
// every start (power-up or restart) does: identification registers, the
// images in flash, the firmware it boots and the link it comes up on.
#pragma once

#include <cstdint>

#include "bridge_state.h"

namespace sim {

// The configured IC identifier, or one derived from the name and model.
uint32_t icIdOf(const BridgeConfig& config);

// Identification registers of the model, the track identifier, scratch 14.
void setIdentityRegisters(BridgeState& state);

// Places the start images in flash and the block of the one bootMode names
// in the parameter window (only for a fresh bridge, not for saved state).
void installStartImages(BridgeState& state);

// Chooses the firmware from the boot block and the flash, and sets the link
// state: USB 2.0 when bit 0 of scratch register 14 is set.
void startFirmware(BridgeState& state);

}  // namespace sim
