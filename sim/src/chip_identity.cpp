/*
 * Derives a chip model's identity register values from its table row; an unknown model, or a key
 * the row lacks, leaves the default value in place.
 */
#include "sim/chip_identity.h"

#include "protocol/chip_models.h"
#include "protocol/vendor_protocol.h"

namespace sim {

ChipIdentityRegisters chipIdentityRegisters(int modelId, uint32_t miscBase) {
  ChipIdentityRegisters regs;
  const protocol::ChipModelRow* row = protocol::findChipModel(modelId);
  if (!row) return regs;
  // Chip id in the upper half, revision in the lower: 0x1234 and 0x0002 give 0x12340002.
  regs.hardwareId = (static_cast<uint32_t>(row->chipId) << 16) | static_cast<uint32_t>(row->chipRev);
  if (row->bondId != protocol::kNoKey) regs.internalId = static_cast<uint32_t>(row->bondId) << 16;
  if (row->package != protocol::kNoKey) {
    const bool oldBase = miscBase == protocol::kMiscRegBaseOld;
    // The strap field's mask and position depend on the register base, and the mask applies before
    // the shift.
    const uint32_t mask = oldBase ? protocol::kPackageMaskOldBase : protocol::kPackageMaskNewBase;
    const int shift = oldBase ? protocol::kPackageShiftOldBase : protocol::kPackageShiftNewBase;
    regs.packageStrap = (static_cast<uint32_t>(row->package) & mask) << shift;
  }
  return regs;
}

}  // namespace sim
