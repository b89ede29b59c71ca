/*
 * Decodes the wrapper that opens a command and encodes the one that closes it. The tag read by the
 * first is meant to be handed to the second, which lets the host pair the two.
 */
#include "bot_wrappers.h"

#include <algorithm>

#include "protocol/le.h"

namespace gadget {

std::optional<Cbw> parseCbw(const uint8_t* data, size_t length) {
  if (data == nullptr || length != kCbwLength) return std::nullopt;
  if (le::get32(data) != kCbwSignature) return std::nullopt;
  const uint8_t flags = data[12];
  const uint8_t lun = data[13];
  const uint8_t cdbLength = data[14];
  // Only bit 7 of the flags, four LUN bits and five length bits may be set. A length of 31 passes
  // this mask and is refused by the next check.
  if ((flags & 0x7F) != 0 || (lun & 0xF0) != 0 || (cdbLength & 0xE0) != 0) return std::nullopt;
  if (cdbLength < 1 || cdbLength > kMaxCdbLength) return std::nullopt;
  Cbw cbw;
  cbw.tag = le::get32(data + 4);
  cbw.dataLength = le::get32(data + 8);
  cbw.dataIn = (flags & 0x80) != 0;
  cbw.lun = lun;
  cbw.cdbLength = cdbLength;
  // Reads at most up to byte 15 + 16 = 31, the end of the wrapper; unused cdb bytes stay zero.
  std::copy_n(data + 15, cdbLength, cbw.cdb.begin());
  return cbw;
}

std::array<uint8_t, kCswLength> makeCsw(uint32_t tag, uint32_t residue, CswStatus status) {
  std::array<uint8_t, kCswLength> csw{};
  le::put32(csw.data(), kCswSignature);
  le::put32(csw.data() + 4, tag);
  le::put32(csw.data() + 8, residue);
  csw[12] = status;
  return csw;
}

}  // namespace gadget
