/*
 * Sets up a bridge's state with erased flash, a zeroed parameter window and a default-sized
 * medium, and picks the register base for a product revision.
 */
#include "bridge_state.h"

#include "protocol/vendor_protocol.h"
#include "power_up.h"
#include "spi_flash.h"

namespace sim {

BridgeState::BridgeState(const BridgeConfig& cfg)
    : config(cfg),
      flash(cfg.flashSize, kErasedByte),
      paramWindow(protocol::kParamWindowSize, 0),
      efuse(icIdOf(cfg)),
      opal(cfg.opal) {}

// Compares the exact text: "1.00" gives the old base, while "1.0" gives the new one.
uint32_t miscRegBaseFor(const std::string& productRevision) {
  return productRevision == "1.00" || productRevision == "2.00" ? protocol::kMiscRegBaseOld
                                                                 : protocol::kMiscRegBaseNew;
}

}  // namespace sim
