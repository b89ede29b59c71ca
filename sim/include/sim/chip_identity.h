// The identification registers a simulated bridge shows for the chip model
// it plays (a row of the chip model table).
#pragma once

#include <cstdint>

namespace sim {

struct ChipIdentityRegisters {
  uint32_t hardwareId = 0;    // misc block + 0xC8: chip id << 16 | revision
  uint32_t internalId = 0;    // misc block + 0xC4: bond id in bits 16-23
  uint32_t packageStrap = 0;  // misc block + 0x10
};

// The registers of model `modelId` on a register block at `miscBase`. A
// model id without a row gives a chip id of 0, which no row matches. A
// package value that does not fit the block's strap field (4 on the block
// at 0xB3700000, whose field is two bits wide) is cut to the field, as the
// pins would be: such a bridge is then not recognised as its model.
ChipIdentityRegisters chipIdentityRegisters(int modelId, uint32_t miscBase);

}  // namespace sim
