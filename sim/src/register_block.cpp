#include "register_block.h"

#include "handler_table.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"

namespace sim {
namespace {

// Link state code of a SuperSpeed (USB 3) link; low three bits of the register.
constexpr uint32_t kLinkStateSuperSpeed = 4;
constexpr uint32_t kMaxRegisterSpan = 256;  // bytes one register command may cover

bool validSpan(const Command& c) {
  return c.param % 4 == 0 && c.length % 4 == 0 && c.length >= 4 && c.length <= kMaxRegisterSpan;
}

// 0xA2: consecutive 32-bit registers from the parameter address.
Reply registerRead(BridgeState& state, const Command& c) {
  if (!validSpan(c)) return invalidField();
  for (uint32_t i = 0; i < c.length; i += 4) le::put32(c.data + i, readRegister(state, c.param + i));
  return goodReply();
}

// 0x23: writes consecutive 32-bit registers.
Reply registerWrite(BridgeState& state, const Command& c) {
  if (!validSpan(c)) return invalidField();
  for (uint32_t i = 0; i < c.length; i += 4) writeRegister(state, c.param + i, le::get32(c.data + i));
  return goodReply();
}

}  // namespace

uint32_t readRegister(const BridgeState& state, uint32_t address) {
  const auto it = state.registers.find(address);
  return it == state.registers.end() ? 0 : it->second;
}

void writeRegister(BridgeState& state, uint32_t address, uint32_t value) {
  state.registers[address] = value;
}

void setDefaultRegisters(BridgeState& state) {
  writeRegister(state, protocol::kUsb3LinkStateReg, kLinkStateSuperSpeed);
}

void addRegisterHandlers(HandlerTable& table) {
  table.addVendor(protocol::kOpRead, protocol::cmd::kRegRead, registerRead);
  table.addVendor(protocol::kOpWrite, protocol::cmd::kRegWrite, registerWrite);
}

}  // namespace sim
