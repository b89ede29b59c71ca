// Opal function calls (0xA8 data in, 0x27 data out; function number in CDB
// byte 5), carried out by the drive behind the bridge.
#include <algorithm>

#include "handler_table.h"
#include "protocol/opal_protocol.h"
#include "protocol/vendor_protocol.h"

namespace sim {
namespace {

// The MBR write block is as long as the transfer size the bridge reports
// to the host (which the host keeps within 4 KiB..64 KiB).
uint32_t mbrBlockLength(const BridgeConfig& config) {
  return std::clamp<uint32_t>(config.maxBufSize, protocol::kPageSize, protocol::opal::mbr::kMaxBlock);
}

Reply opalIn(BridgeState& state, const Command& c) {
  if (c.param != 0) return invalidField();
  return state.opal.callIn(c.subCommand, c.data, c.length);
}

Reply opalOut(BridgeState& state, const Command& c) {
  if (c.param != 0) return invalidField();
  return state.opal.callOut(c.subCommand, c.data, c.length, mbrBlockLength(state.config));
}

}  // namespace

void addOpalHandlers(HandlerTable& table) {
  table.addVendor(protocol::kOpRead, protocol::cmd::kOpalIn, opalIn);
  table.addVendor(protocol::kOpWrite, protocol::cmd::kOpalOut, opalOut);
}

}  // namespace sim
