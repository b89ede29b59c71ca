// Standard block commands a host's disk driver sends to the drive behind
// the bridge: capacity, reads and writes of its medium, mode pages, and
// the housekeeping commands the firmware simply acknowledges.
#include <algorithm>

#include "handler_table.h"
#include "protocol/be.h"
#include "protocol/scsi_opcodes.h"

namespace sim {
namespace {


constexpr uint8_t kAscLbaOutOfRange = 0x21;
constexpr uint8_t kPageCaching = 0x08;
constexpr uint8_t kPageAll = 0x3F;
constexpr uint32_t kCachingPageLength = 20;

// Copies an answer into the data phase, no more than the allocation
// length, and zero-fills what the host asked for beyond it.
Reply answer(const Command& c, const uint8_t* data, uint32_t size, uint32_t allocation) {
  if (c.length > 0 && c.direction != Direction::In) return invalidField();
  const uint32_t n = std::min({size, allocation, c.length});
  std::copy_n(data, n, c.data);
  std::fill(c.data + n, c.data + c.length, 0);
  return goodReply();
}

Reply acknowledge(BridgeState&, const Command& c) {
  return c.length == 0 ? goodReply() : invalidField();
}

Reply readCapacity10(BridgeState& state, const Command& c) {
  if (c.cdbLength < 10) return invalidField();
  uint8_t d[8];
  const uint64_t last = state.medium.blockCount() - 1;
  be::put32(d, last > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(last));
  be::put32(d + 4, state.medium.blockSize());
  return answer(c, d, sizeof d, sizeof d);
}

Reply serviceActionIn16(BridgeState& state, const Command& c) {
  if (c.cdbLength < 16 || (c.cdb[1] & 0x1F) != scsi::kServiceReadCapacity16) return invalidField();
  uint8_t d[32] = {};
  be::put64(d, state.medium.blockCount() - 1);
  be::put32(d + 8, state.medium.blockSize());
  return answer(c, d, sizeof d, be::get32(c.cdb + 10));
}

// The data phase of a read or write carries exactly the blocks the CDB
// names; anything else is a malformed request.
Reply transfer(BridgeState& state, const Command& c, uint64_t lba, uint32_t blocks, bool write) {
  const Direction expected = write ? Direction::Out : Direction::In;
  const uint64_t bytes = uint64_t(blocks) * state.medium.blockSize();
  if (bytes != c.length || (bytes > 0 && c.direction != expected)) return invalidField();
  const bool ok = write ? state.medium.write(lba, blocks, c.data) : state.medium.read(lba, blocks, c.data);
  return ok ? goodReply() : illegalRequest(kAscLbaOutOfRange);
}

Reply read10(BridgeState& state, const Command& c) {
  if (c.cdbLength < 10) return invalidField();
  return transfer(state, c, be::get32(c.cdb + 2), be::get16(c.cdb + 7), false);
}

Reply write10(BridgeState& state, const Command& c) {
  if (c.cdbLength < 10) return invalidField();
  return transfer(state, c, be::get32(c.cdb + 2), be::get16(c.cdb + 7), true);
}

Reply read16(BridgeState& state, const Command& c) {
  if (c.cdbLength < 16) return invalidField();
  return transfer(state, c, be::get64(c.cdb + 2), be::get32(c.cdb + 10), false);
}

Reply write16(BridgeState& state, const Command& c) {
  if (c.cdbLength < 16) return invalidField();
  return transfer(state, c, be::get64(c.cdb + 2), be::get32(c.cdb + 10), true);
}

// The caching page: write cache off, read cache on; nothing changeable.
void cachingPage(uint8_t* page) {
  std::fill_n(page, kCachingPageLength, 0);
  page[0] = kPageCaching;
  page[1] = kCachingPageLength - 2;
}

// Mode parameter header (4 or 8 bytes, no block descriptors) and pages.
Reply modeSense(const Command& c, uint32_t headerLength, uint32_t allocation) {
  const uint8_t pageControl = c.cdb[2] >> 6;
  const uint8_t page = c.cdb[2] & 0x3F;
  if (pageControl == 3) return illegalRequest(0x39);  // saving parameters not supported
  if (page != kPageCaching && page != kPageAll) return invalidField();
  uint8_t d[8 + kCachingPageLength] = {};
  cachingPage(d + headerLength);
  const uint32_t size = headerLength + kCachingPageLength;
  if (headerLength == 4) {
    d[0] = static_cast<uint8_t>(size - 1);
  } else {
    be::put16(d, static_cast<uint16_t>(size - 2));
  }
  return answer(c, d, size, allocation);
}

Reply modeSense6(BridgeState&, const Command& c) {
  if (c.cdbLength < 6) return invalidField();
  return modeSense(c, 4, c.cdb[4]);
}

Reply modeSense10(BridgeState&, const Command& c) {
  if (c.cdbLength < 10) return invalidField();
  return modeSense(c, 8, be::get16(c.cdb + 7));
}

}  // namespace

void addBlockHandlers(HandlerTable& table) {
  table.addStandard(scsi::kOpStartStopUnit, acknowledge);
  table.addStandard(scsi::kOpPreventAllow, acknowledge);
  table.addStandard(scsi::kOpVerify10, acknowledge);
  table.addStandard(scsi::kOpSynchronizeCache10, acknowledge);
  table.addStandard(scsi::kOpReadCapacity10, readCapacity10);
  table.addStandard(scsi::kOpServiceActionIn16, serviceActionIn16);
  table.addStandard(scsi::kOpRead10, read10);
  table.addStandard(scsi::kOpWrite10, write10);
  table.addStandard(scsi::kOpRead16, read16);
  table.addStandard(scsi::kOpWrite16, write16);
  table.addStandard(scsi::kOpModeSense6, modeSense6);
  table.addStandard(scsi::kOpModeSense10, modeSense10);
}

}  // namespace sim
