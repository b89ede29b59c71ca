// Firmware version (0xA5), boot mode (0xA6), the boot-ROM request (0x01),
// restart (0x30) and the hardware DMA flag (0xCB, 0x4B).
#include "handler_table.h"
#include "protocol/boot_protocol.h"
#include "protocol/vendor_protocol.h"

namespace sim {
namespace {

Reply firmwareVersion(BridgeState& state, const Command& c) {
  if (c.length != protocol::kFwVersionLength) return invalidField();
  std::copy(state.booted.version.begin(), state.booted.version.end(), c.data);
  return goodReply();
}

Reply bootMode(BridgeState& state, const Command& c) {
  if (c.length != 1) return invalidField();
  c.data[0] = rawBootMode(state.booted.firmware);
  return goodReply();
}

// The only boot-ROM register the host writes is the boot-ROM request, a
// boot change like any other: refused before the write unlock read.
Reply romRegisterWrite(BridgeState& state, const Command& c) {
  if (c.length != 1 || c.param != protocol::boot::kRomRequestRegister ||
      c.data[0] != protocol::boot::kRomRequestValue)
    return invalidField();
  if (!state.writeUnlocked) return writeProtected();
  state.romRequested = true;
  return goodReply();
}

// The bridge resets: the host sees it leave (and come back) after this.
Reply restart(BridgeState& state, const Command& c) {
  if (c.length != 1) return invalidField();
  state.restartRequested = true;
  return goodReply();
}

Reply hwDmaRead(BridgeState& state, const Command& c) {
  if (c.length != 1) return invalidField();
  c.data[0] = state.hwDma;
  return goodReply();
}

Reply hwDmaWrite(BridgeState& state, const Command& c) {
  if (c.length != 1) return invalidField();
  state.hwDma = c.data[0];
  return goodReply();
}

}  // namespace

void addBootHandlers(HandlerTable& table) {
  table.addVendor(protocol::kOpRead, protocol::cmd::kFwVersion, firmwareVersion);
  table.addVendor(protocol::kOpRead, protocol::cmd::kBootMode, bootMode);
  table.addVendor(protocol::kOpWrite, protocol::cmd::kRomRegWrite, romRegisterWrite);
  table.addVendor(protocol::kOpWrite, protocol::cmd::kRestart, restart);
  table.addVendor(protocol::kOpRead, protocol::cmd::kHwDmaRead, hwDmaRead);
  table.addVendor(protocol::kOpWrite, protocol::cmd::kHwDmaWrite, hwDmaWrite);
}

}  // namespace sim
