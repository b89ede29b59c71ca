/*
 * Answers SCSI commands for a read-only disc held in memory and hands the two vendor opcodes to
 * the bridge as they came. Everything else is chosen by the first CDB byte. Commands this unit
 * refuses return CHECK CONDITION with ILLEGAL REQUEST sense in the reply, and no sense is kept
 * here between commands.
 */
#include "cdrom_unit.h"

#include <algorithm>

#include "protocol/be.h"
#include "protocol/scsi_opcodes.h"
#include "protocol/vendor_protocol.h"

namespace gadget {
namespace {

constexpr uint8_t kPeripheralCdrom = 0x05;
constexpr uint8_t kAscLbaOutOfRange = 0x21;
constexpr uint8_t kMediumCdrom = 0x05;  // "write-protected medium" bit set below

sim::Reply check(uint8_t asc) {
  sim::Reply r;
  r.status = sim::kStatusCheckCondition;
  r.sense = sim::makeSense(sim::kSenseIllegalRequest, asc, 0);
  return r;
}

// Writes all `length` bytes: of an 8-byte answer, length 4 takes the first 4 and length 12 gets 4
// zeros at the end.
sim::Reply copyOut(const uint8_t* from, uint32_t size, uint8_t* data, uint32_t length) {
  const uint32_t n = std::min(size, length);
  std::copy_n(from, n, data);
  std::fill(data + n, data + length, 0);
  return {};
}

}  // namespace

CdromUnit::CdromUnit(sim::Bridge& bridge, std::vector<uint8_t> image)
    : bridge_(bridge), image_(std::move(image)) {
  // Rounds up to whole blocks: 2049 bytes become 2 blocks. An empty image still gets one zeroed
  // block, so the "count minus one" of READ CAPACITY cannot wrap.
  image_.resize(std::max<size_t>(1, (image_.size() + kBlockSize - 1) / kBlockSize) * kBlockSize, 0);
}

sim::Reply CdromUnit::execute(const uint8_t* cdb, uint32_t cdbLength, sim::Direction direction,
                              uint8_t* data, uint32_t length) {
  if (cdbLength == 0) return check(sim::kAscInvalidCommandOpcode);
  if (cdb[0] == protocol::kOpRead || cdb[0] == protocol::kOpWrite) {
    return bridge_.execute(cdb, cdbLength, direction, data, length);
  }
  switch (cdb[0]) {
    case scsi::kOpTestUnitReady:
    case scsi::kOpStartStopUnit:
    case scsi::kOpPreventAllow:
      return {};
    case scsi::kOpInquiry:
      return cdbLength < 6 ? check(sim::kAscInvalidFieldInCdb) : inquiry(cdb, data, length);
    case scsi::kOpReadCapacity10: {
      uint8_t d[8];
      // The last block's number, not the count: a 4096-byte image answers 1.
      be::put32(d, uint32_t(image_.size() / kBlockSize - 1));
      be::put32(d + 4, kBlockSize);
      return copyOut(d, sizeof d, data, length);
    }
    case scsi::kOpRead10:
      return cdbLength < 10 ? check(sim::kAscInvalidFieldInCdb) : read10(cdb, data, length);
    case scsi::kOpModeSense6: {
      // The first byte counts those after it, hence 3 of 4; the 10-byte form says 6 after its
      // two-byte length field.
      const uint8_t d[4] = {3, kMediumCdrom, 0x80, 0};
      return copyOut(d, sizeof d, data, std::min<uint32_t>(length, cdb[4]));
    }
    case scsi::kOpModeSense10: {
      const uint8_t d[8] = {0, 6, kMediumCdrom, 0x80, 0, 0, 0, 0};
      return copyOut(d, sizeof d, data, length);
    }
    default:
      return check(sim::kAscInvalidCommandOpcode);
  }
}

// The bridge's own identity, presented as a removable CD-ROM drive.
sim::Reply CdromUnit::inquiry(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  const sim::Reply reply = bridge_.execute(cdb, 6, sim::Direction::In, data, length);
  // Both patched bytes must lie within the buffer, so an answer of 0 or 1 bytes is left as the
  // bridge gave it.
  if (reply.status == sim::kStatusGood && length > 1) {
    data[0] = kPeripheralCdrom;
    data[1] |= 0x80;  // removable medium
  }
  return reply;
}

sim::Reply CdromUnit::read10(const uint8_t* cdb, uint8_t* data, uint32_t length) const {
  const uint64_t lba = be::get32(cdb + 2);
  const uint64_t blocks = be::get16(cdb + 7);
  // The copy below relies on this match: 3 blocks need exactly 6144 bytes.
  if (blocks * kBlockSize != length) return check(sim::kAscInvalidFieldInCdb);
  // The sum is 64-bit: in 32 bits, block 0xFFFFFFFF plus 1 would wrap to 0 and pass.
  if (lba + blocks > image_.size() / kBlockSize) return check(kAscLbaOutOfRange);
  std::copy_n(image_.begin() + lba * kBlockSize, length, data);
  return {};
}

}  // namespace gadget
