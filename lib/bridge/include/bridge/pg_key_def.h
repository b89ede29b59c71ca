// One parameter of the configuration page: the tag byte that introduces its
// record, its .cfg key, and how its payload is laid out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum PGType : int32_t {
  PG_COUNTED_BYTES = 1,  // count byte N, then N entries of 2 (tag 1) or 3 bytes
  PG_FIXED_BYTES = 2,    // exactly `size` bytes
  PG_USB_STRING = 3,     // USB string descriptor, UTF-16LE characters
  PG_SCSI_STRING = 5,    // `size` ASCII bytes padded with spaces
  PG_NUMBER = 7,         // `size` bytes, unsigned little-endian
};

struct PGKeyDef {
  int32_t tag = 0;
  std::string key;
  uint32_t size = 0;  // payload size, or the limit for counted bytes and USB strings
  PGType type = PG_NUMBER;
};

using PGKeyTable = std::vector<PGKeyDef>;
