/*
 * Maps opcodes, or pairs of opcode and vendor code, to handler functions, filled once by
 * builtinHandlers() and then only read.
 */
#include "handler_table.h"

#include "spi_flash.h"

namespace sim {

// Registering the same key again replaces the earlier handler.
void HandlerTable::addStandard(uint8_t opcode, Handler handler) { standard_[opcode] = handler; }

void HandlerTable::addVendor(uint8_t opcode, uint8_t code, Handler handler) {
  vendor_[{opcode, code}] = handler;
}

Handler HandlerTable::findStandard(uint8_t opcode) const {
  // find() keeps the lookup const; an unknown command yields nullptr.
  const auto it = standard_.find(opcode);
  return it == standard_.end() ? nullptr : it->second;
}

Handler HandlerTable::findVendor(uint8_t opcode, uint8_t code) const {
  const auto it = vendor_.find({opcode, code});
  return it == vendor_.end() ? nullptr : it->second;
}

const HandlerTable& builtinHandlers() {
  // Built on the first call; C++ makes this initialisation thread-safe.
  static const HandlerTable table = [] {
    HandlerTable t;
    addInquiryHandlers(t);
    addRegisterHandlers(t);
    addMemoryHandlers(t);
    addFlashHandlers(t);
    addFirmwareQueryHandlers(t);
    addEfuseHandlers(t);
    addBootHandlers(t);
    addOpalHandlers(t);
    addBlockHandlers(t);
    return t;
  }();
  return table;
}

}  // namespace sim
