// The 20-byte firmware version record, the same in a bridge's answer to the
// version command and at offset 76 of a firmware image: major, minor, patch,
// reserved and build_date, each an unsigned 32-bit little-endian number.
// build_date is the date as the decimal number YYYYMMDD.
#pragma once

#include <cstdint>

struct FwVersionRecord {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t patch = 0;
  uint32_t reserved = 0;  // not used
  uint32_t build_date = 0;
};

constexpr uint32_t kFwVersionRecordSize = 20;

// Decodes / encodes the 20 bytes at `bytes`.
FwVersionRecord fwVersionFromBytes(const uint8_t* bytes);
void fwVersionToBytes(const FwVersionRecord& record, uint8_t* bytes);
