/*
 * Builds a complete firmware image in memory, signature block first and payload after it, and
 * generates repeatable payload bytes to fill one.
 */
#include "bridge/fw_image_builder.h"

#include <algorithm>

#include "bridge/fw_image_crc.h"

namespace fw = protocol::fwimage;

std::vector<uint8_t> buildFwImage(const FwImageSpec& spec, const std::vector<uint8_t>& payload) {
  const uint32_t total = fw::kSignatureSize + static_cast<uint32_t>(payload.size());
  FwSignature sig;
  sig.set_magic(spec.magic);
  sig.set_kind(spec.kind);
  sig.set_chip_code(spec.chipCode);
  sig.set_version(spec.version);
  sig.set_region_a(spec.regionA.value_or(ImageRegion{0, 0, total}));
  if (spec.regionB) sig.set_region_b(*spec.regionB);
  // Without an explicit range the CRC covers just the payload: with 4096 payload bytes after the
  // 2048-byte signature, that is offset 2048, length 4096.
  const auto range = spec.crcRange.value_or(std::make_pair(fw::kSignatureSize, total - fw::kSignatureSize));
  sig.set_crc_range(range.first, range.second);

  std::vector<uint8_t> image(total);
  std::copy(payload.begin(), payload.end(), image.begin() + fw::kSignatureSize);
  // The range may include signature bytes; the CRC field itself is written last.
  std::copy(sig.bytes.begin(), sig.bytes.end(), image.begin());
  sig.set_crc32(crcOfBytesRange(image.data(), image.size(), range.first, range.second).crc);
  // The signature is copied a second time because the CRC was set in `sig` after the first copy.
  std::copy(sig.bytes.begin(), sig.bytes.end(), image.begin());
  return image;
}

std::vector<uint8_t> patternPayload(size_t size, uint32_t seed) {
  std::vector<uint8_t> data(size);
  // The added 1 makes seed 0 start at 1; a xorshift state of 0 would yield nothing but zeros.
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return data;
}
