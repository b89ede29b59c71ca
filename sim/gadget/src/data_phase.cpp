/*
 * Works out from a command block which way data moves and how many bytes. Byte lengths are taken
 * from the CDB as they are, block counts are multiplied by the unit's block size; SCSI fields are
 * big-endian, vendor fields little-endian. An unlisted opcode, or a CDB shorter than its opcode
 * needs, falls through to the default phase without direction or bytes.
 */
#include "data_phase.h"

#include "protocol/be.h"
#include "protocol/scsi_opcodes.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"

namespace gadget {
namespace {

// The vendor opcodes beside read (E2) and write (E3) keep their directions.
constexpr uint8_t kOpVendorIn2 = 0xE4;
constexpr uint8_t kOpVendorOut2 = 0xE5;

// Saturates instead of truncating, so a huge request stays huge rather than turning into a small
// one.
DataPhase in(uint64_t length) {
  return {sim::Direction::In, length > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(length)};
}
DataPhase out(uint64_t length) {
  return {sim::Direction::Out, length > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(length)};
}

}  // namespace

DataPhase expectedDataPhase(const uint8_t* cdb, uint32_t cdbLength, uint32_t blockSize) {
  // Tested before a length field is read; the opcode byte itself is read untested, so callers must
  // pass at least one byte.
  const auto need = [&](uint32_t n) { return cdbLength >= n; };
  switch (cdb[0]) {
    case scsi::kOpRequestSense:
    case scsi::kOpModeSense6:
      if (need(6)) return in(cdb[4]);
      break;
    case scsi::kOpInquiry:
      if (need(6)) return in(be::get16(cdb + 3));
      break;
    case scsi::kOpReadCapacity10:
      // This command carries no allocation length; its answer is fixed at two 4-byte numbers.
      if (need(10)) return in(8);
      break;
    case scsi::kOpModeSense10:
    case scsi::kOpReadToc:
      if (need(10)) return in(be::get16(cdb + 7));
      break;
    case scsi::kOpServiceActionIn16:
      if (need(16)) return in(be::get32(cdb + 10));
      break;
    case scsi::kOpRead10:
      if (need(10)) return in(uint64_t(be::get16(cdb + 7)) * blockSize);
      break;
    case scsi::kOpWrite10:
      if (need(10)) return out(uint64_t(be::get16(cdb + 7)) * blockSize);
      break;
    case scsi::kOpRead16:
      // Widened before multiplying: 0x800000 blocks of 512 bytes are 4 GiB, which 32-bit
      // arithmetic would make 0.
      if (need(16)) return in(uint64_t(be::get32(cdb + 10)) * blockSize);
      break;
    case scsi::kOpWrite16:
      if (need(16)) return out(uint64_t(be::get32(cdb + 10)) * blockSize);
      break;
    case protocol::kOpRead:
    case kOpVendorIn2:
      if (need(protocol::kCdbLength)) return in(le::get32(cdb + protocol::kCdbLengthOffset));
      break;
    case protocol::kOpWrite:
    case kOpVendorOut2:
      if (need(protocol::kCdbLength)) return out(le::get32(cdb + protocol::kCdbLengthOffset));
      break;
    default:
      break;
  }
  return {};
}

}  // namespace gadget
