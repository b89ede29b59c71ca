// Builds firmware image files: a 2048-byte signature block followed by a
// payload. Used by `batchline-cli image pack` and by every test that needs
// an image, so no image is ever kept as an opaque file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/fw_signature.h"

struct FwImageSpec {
  uint32_t magic = protocol::fwimage::kMagicNormal;
  uint32_t kind = 0;
  uint8_t chipCode = 3;
  FwVersionRecord version{1, 0, 0, 0, 0};
  // Absent: region A covers the whole file from offset 0 and is written at
  // flash offset 0; region B is absent.
  std::optional<ImageRegion> regionA;
  std::optional<ImageRegion> regionB;
  // Absent: the CRC covers everything after the signature block.
  std::optional<std::pair<uint32_t, uint32_t>> crcRange;
};

// The whole image. The CRC is always computed, over the part of the range
// that lies in the image (a range reaching beyond it makes an image that
// fails its check, which tests want).
std::vector<uint8_t> buildFwImage(const FwImageSpec& spec, const std::vector<uint8_t>& payload);

// A payload of `size` bytes whose content depends on `seed`, so that two
// images of the same size differ.
std::vector<uint8_t> patternPayload(size_t size, uint32_t seed);
