// Building firmware image files: a 2048-byte signature block followed by a
// payload. `batchline-cli image pack`, the tests and the simulated bench all
// make their images here, so no image is ever kept as an opaque file.
// Needs zlib (crc32).
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "protocol/fw_image_format.h"
#include "protocol/le.h"

namespace protocol::fwimage {

struct ImageRecipe {
  uint32_t magic = kMagicNormal;
  uint32_t kind = 0;
  uint8_t chipCode = 3;
  uint32_t major = 1, minor = 0, patch = 0;
  uint32_t buildDate = 0;  // YYYYMMDD
  // Absent: region A covers the whole file from offset 0 and is written at
  // flash offset 0; region B is absent.
  std::optional<Region> regionA;
  std::optional<Region> regionB;
  // Absent: the CRC covers everything after the signature block.
  std::optional<std::pair<uint32_t, uint32_t>> crcRange;
};

inline void putRegion(uint8_t* p, const Region& r) {
  le::put32(p, r.src);
  le::put32(p + 4, r.flash);
  le::put32(p + 8, r.len);
}

// The whole image. The CRC is always computed, over the part of the range
// that lies in the image: a range reaching beyond it makes an image that
// fails its check, which tests want.
inline std::vector<uint8_t> buildImage(const ImageRecipe& recipe, const std::vector<uint8_t>& payload) {
  const uint32_t total = kSignatureSize + static_cast<uint32_t>(payload.size());
  std::vector<uint8_t> image(total, 0);
  std::copy(payload.begin(), payload.end(), image.begin() + kSignatureSize);
  uint8_t* sig = image.data();
  le::put32(sig + kMagic, recipe.magic);
  le::put32(sig + kKind, recipe.kind);
  sig[kChipCode] = recipe.chipCode;
  le::put32(sig + kVersion, recipe.major);
  le::put32(sig + kVersion + 4, recipe.minor);
  le::put32(sig + kVersion + 8, recipe.patch);
  le::put32(sig + kVersionDate, recipe.buildDate);
  putRegion(sig + kRegionA, recipe.regionA.value_or(Region{0, 0, total}));
  if (recipe.regionB) putRegion(sig + kRegionB, *recipe.regionB);
  const auto range = recipe.crcRange.value_or(std::make_pair(kSignatureSize, total - kSignatureSize));
  le::put32(sig + kCrcOffset, range.first);
  le::put32(sig + kCrcLength, range.second);
  // The range may include the block itself; the CRC field is filled last.
  uLong crc = crc32(0L, Z_NULL, 0);
  if (range.first < total) {
    const uint32_t n = std::min(range.second, total - range.first);
    crc = crc32(crc, image.data() + range.first, n);
  }
  le::put32(sig + kCrc32, static_cast<uint32_t>(crc));
  return image;
}

// A payload of `size` bytes whose content depends on `seed`, so that two
// images of the same size differ.
inline std::vector<uint8_t> patternPayload(size_t size, uint32_t seed) {
  std::vector<uint8_t> data(size);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return data;
}

}  // namespace protocol::fwimage
