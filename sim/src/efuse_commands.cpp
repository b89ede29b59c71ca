// eFuse commands: read (0x96), program one byte (0x17), and the IC
// identifier the running firmware reports (0xC3, not in the boot ROM).
#include "handler_table.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"

namespace sim {
namespace {

Reply efuseRead(BridgeState& state, const Command& c) {
  if ((c.length != 1 && c.length != 4) || !state.efuse.read(c.param, c.data, c.length))
    return invalidField();
  return goodReply();
}

Reply efuseProgram(BridgeState& state, const Command& c) {
  if (c.length != 1 || !state.efuse.program(c.param, c.data[0])) return invalidField();
  return goodReply();
}

Reply icIdentifier(BridgeState& state, const Command& c) {
  if (state.booted.firmware == Firmware::Rom) return invalidOpcode();
  if (c.length != 4 || c.param != 0) return invalidField();
  le::put32(c.data, state.efuse.icId());
  return goodReply();
}

}  // namespace

void addEfuseHandlers(HandlerTable& table) {
  table.addVendor(protocol::kOpRead, protocol::cmd::kEfuseRead, efuseRead);
  table.addVendor(protocol::kOpWrite, protocol::cmd::kEfuseWrite, efuseProgram);
  table.addVendor(protocol::kOpRead, protocol::cmd::kIcId, icIdentifier);
}

}  // namespace sim
