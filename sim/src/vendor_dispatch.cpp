#include "vendor_dispatch.h"

#include "handler_table.h"
#include "protocol/vendor_protocol.h"

namespace sim {
namespace {

// A vendor command's data flows the way its opcode says, and the length in
// the CDB is the length of the data phase.
bool vendorFramingValid(const Command& c) {
  if (c.cdbTransferLength != c.length) return false;
  if (c.length == 0) return true;
  const Direction expected = c.opcode == protocol::kOpRead ? Direction::In : Direction::Out;
  return c.direction == expected && c.data != nullptr;
}

Reply dispatchVendor(BridgeState& state, const Command& c) {
  if (c.cdbLength != uint32_t(protocol::kCdbLength)) return invalidField();
  if (state.config.rejectedCommands.count(c.code)) return invalidOpcode();
  const Handler handler = builtinHandlers().findVendor(c.opcode, c.code);
  if (!handler) return invalidOpcode();
  if (!vendorFramingValid(c)) return invalidField();
  return handler(state, c);
}

}  // namespace

Reply dispatch(BridgeState& state, const Command& c) {
  if (c.cdbLength == 0 || c.cdb == nullptr) return invalidOpcode();
  if (c.isVendor()) return state.config.vendorCommands ? dispatchVendor(state, c) : invalidOpcode();
  const Handler handler = builtinHandlers().findStandard(c.opcode);
  if (!handler) return invalidOpcode();
  if (c.length > 0 && c.data == nullptr) return invalidField();
  return handler(state, c);
}

}  // namespace sim
