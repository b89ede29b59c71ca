// The commands the simulated firmware knows, by opcode (standard SCSI) or
// by vendor opcode and command code. Each handler file adds its commands
// with one add...Handlers() line in builtinHandlers() (handler_table.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "bridge_state.h"
#include "command.h"

namespace sim {

// Runs one command against the bridge state. Handlers check the fields
// they need (length, parameter) and answer ILLEGAL REQUEST for bad ones;
// the dispatcher has already checked the data direction and the CDB length.
using Handler = Reply (*)(BridgeState& state, const Command& command);

class HandlerTable {
 public:
  void addStandard(uint8_t opcode, Handler handler);
  // `opcode` is protocol::kOpRead (data in) or protocol::kOpWrite (data out).
  void addVendor(uint8_t opcode, uint8_t code, Handler handler);

  Handler findStandard(uint8_t opcode) const;
  Handler findVendor(uint8_t opcode, uint8_t code) const;

 private:
  std::map<uint8_t, Handler> standard_;
  std::map<std::pair<uint8_t, uint8_t>, Handler> vendor_;
};

// Every command of the simulated firmware.
const HandlerTable& builtinHandlers();

void addInquiryHandlers(HandlerTable& table);
void addRegisterHandlers(HandlerTable& table);
void addMemoryHandlers(HandlerTable& table);
void addFirmwareQueryHandlers(HandlerTable& table);
void addEfuseHandlers(HandlerTable& table);
void addBootHandlers(HandlerTable& table);
void addOpalHandlers(HandlerTable& table);
void addBlockHandlers(HandlerTable& table);

}  // namespace sim
