/*
 * Byte array of fuses, blank at construction except for the IC identifier. Programming ANDs the
 * new value in, so a bit can go from 1 to 0 but not back.
 */
#include "sim/efuse.h"

#include <algorithm>

#include "protocol/boot_protocol.h"
#include "protocol/le.h"

namespace sim {

namespace boot = protocol::boot;

Efuse::Efuse(uint32_t icId) : bytes_(boot::kEfuseSize, boot::kEfuseBlank) {
  le::put32(&bytes_[boot::kEfuseIcId], icId);
}

bool Efuse::read(uint32_t offset, uint8_t* out, uint32_t length) const {
  // Summed in 64 bits, so a huge offset cannot wrap round and pass.
  if (uint64_t{offset} + length > bytes_.size()) return false;
  std::copy_n(bytes_.begin() + offset, length, out);
  return true;
}

bool Efuse::program(uint32_t offset, uint8_t value) {
  if (offset >= bytes_.size()) return false;
  // Programming 0x3C over 0xF0 leaves 0x30.
  bytes_[offset] &= value;
  return true;
}

uint32_t Efuse::icId() const { return le::get32(&bytes_[boot::kEfuseIcId]); }

}  // namespace sim
