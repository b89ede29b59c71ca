// Memory commands: read (0x92), set write address (0x10) and write one
// transfer (0x11), over the memory map of memory_map.h.
#include "handler_table.h"
#include "protocol/le.h"
#include "memory_map.h"
#include "protocol/vendor_protocol.h"

namespace sim {
namespace {

// 0x92: any range inside one region, at most one transfer buffer long.
// Reading the whole unlock block of the running firmware unlocks writes.
Reply memoryRead(BridgeState& state, const Command& c) {
  if (c.length == 0 || c.length > state.config.maxBufSize) return invalidField();
  if (!readMemory(state, c.param, c.data, c.length)) return invalidField();
  const protocol::MemBlock block = unlockBlockOf(state.booted.firmware);
  if (c.param == block.address && c.length == block.length) state.writeUnlocked = true;
  return goodReply();
}

// 0x10: a 4 KiB aligned address, repeated in the 4 data bytes.
Reply setWriteAddress(BridgeState& state, const Command& c) {
  state.pendingWriteAddress.reset();
  if (c.length != 4 || c.param % protocol::kPageSize != 0) return invalidField();
  if (le::get32(c.data) != c.param) return invalidField();
  state.pendingWriteAddress = c.param;
  return goodReply();
}

// 0x11: whole pages, at most one transfer buffer, at the address of the
// preceding 0x10. The address is used up either way.
Reply memoryWrite(BridgeState& state, const Command& c) {
  const auto address = state.pendingWriteAddress;
  state.pendingWriteAddress.reset();
  if (!address) return invalidField();
  if (c.length < protocol::kPageSize || c.length % protocol::kPageSize != 0 ||
      c.length > state.config.maxBufSize)
    return invalidField();
  if (!state.writeUnlocked && changesBootOrFlash(state, *address, c.length)) return writeProtected();
  if (!writeMemory(state, *address, c.data, c.length)) return invalidField();
  return goodReply();
}

}  // namespace

void addMemoryHandlers(HandlerTable& table) {
  table.addVendor(protocol::kOpRead, protocol::cmd::kMemRead, memoryRead);
  table.addVendor(protocol::kOpWrite, protocol::cmd::kMemWriteAddr, setWriteAddress);
  table.addVendor(protocol::kOpWrite, protocol::cmd::kMemWriteData, memoryWrite);
}

}  // namespace sim
