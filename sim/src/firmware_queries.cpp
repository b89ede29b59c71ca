// Firmware facts the host asks for: the largest transfer buffer (0xCA) and
// the debug variable block (0xB5).
#include "handler_table.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"

namespace sim {
namespace {

Reply maxBufferSize(BridgeState& state, const Command& c) {
  if (c.param != protocol::kMaxBufSelector || c.length != 4) return invalidField();
  le::put32(c.data, state.config.maxBufSize);
  return goodReply();
}

// The block's contents are not interpreted by the host's core commands; a
// fixed pattern keyed by the model keeps answers stable between runs.
Reply debugVariables(BridgeState& state, const Command& c) {
  if (c.length != protocol::kDebugVarsLength) return invalidField();
  for (uint32_t i = 0; i < c.length; ++i)
    c.data[i] = static_cast<uint8_t>(i * 7 + uint32_t(state.config.modelId));
  return goodReply();
}

}  // namespace

void addFirmwareQueryHandlers(HandlerTable& table) {
  table.addVendor(protocol::kOpRead, protocol::cmd::kMaxBufSize, maxBufferSize);
  table.addVendor(protocol::kOpRead, protocol::cmd::kDebugVars, debugVariables);
}

}  // namespace sim
