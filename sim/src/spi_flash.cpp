#include "spi_flash.h"

#include <algorithm>

#include "bridge_state.h"
#include "handler_table.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"

namespace sim {
namespace {

// 0xC2: the flash identification as the bridge returns it: capacity code,
// memory type, manufacturer, one unused byte.
Reply flashId(BridgeState& state, const Command& c) {
  if (c.length != 4) return invalidField();
  le::put32(c.data, state.config.jedecId);
  return goodReply();
}

}  // namespace

void programFlash(std::vector<uint8_t>& flash, uint32_t offset, const uint8_t* data,
                  uint32_t length) {
  std::copy_n(data, length, flash.begin() + offset);
}

void addFlashHandlers(HandlerTable& table) {
  table.addVendor(protocol::kOpRead, protocol::cmd::kFlashId, flashId);
}

}  // namespace sim
