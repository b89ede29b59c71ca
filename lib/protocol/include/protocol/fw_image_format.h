// Layout of a firmware image's signature block, the block at the start of
// every image that the bridge also keeps in its parameter window to choose
// what it boots. All numbers are little-endian.
#pragma once

#include <cstdint>

namespace protocol::fwimage {

constexpr uint32_t kSignatureSize = 2048;

constexpr uint32_t kMagicNormal = 0x97463136;
constexpr uint32_t kMagicGolden = 0x79817981;
constexpr uint32_t kMagicRomRequest = 0x52417643;  // set by the host only, never in a file
// With kMagicNormal, a kind of this value or more marks a golden image.
constexpr uint32_t kKindGoldenFrom = 2;

// Field offsets.
constexpr uint32_t kMagic = 0;
constexpr uint32_t kKind = 4;
constexpr uint32_t kChipCode = 8;  // one byte
constexpr uint32_t kCrc32 = 16;
constexpr uint32_t kCrcOffset = 20;
constexpr uint32_t kCrcLength = 24;
constexpr uint32_t kRegionA = 28;  // source, flash, length
constexpr uint32_t kRegionB = 40;
constexpr uint32_t kVersion = 76;  // 20-byte version record
constexpr uint32_t kVersionDate = kVersion + 16;
constexpr uint32_t kHeaderRead = 96;  // what the flash footprint check reads
constexpr uint32_t kChipCheckRead = 16;

// One mapping of file bytes onto flash; len 0 means the region is absent.
struct Region {
  uint32_t src = 0;    // file offset where the region begins
  uint32_t flash = 0;  // flash offset where it is written
  uint32_t len = 0;
};

// What a signature block boots: 1 boot ROM, 2 normal image, 3 golden
// image, 0 nothing known.
constexpr int32_t bootTargetOf(uint32_t magic, uint32_t kind) {
  if (magic == kMagicRomRequest) return 1;
  if (magic == kMagicGolden) return 3;
  if (magic == kMagicNormal) return kind < kKindGoldenFrom ? 2 : 3;
  return 0;
}

}  // namespace protocol::fwimage
