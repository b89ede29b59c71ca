// The signature block at the start of every firmware image: what kind of
// image it is, for which chip, which byte range its CRC covers, how file
// offsets map onto flash (regions A and B) and the image's version record.
// Bytes the program does not interpret are carried unchanged.
#pragma once

#include <array>
#include <cstdint>

#include "bridge/boot_mode.h"
#include "bridge/fw_version_record.h"
#include "protocol/fw_image_format.h"

using ImageRegion = protocol::fwimage::Region;

struct FwSignature {
  std::array<uint8_t, protocol::fwimage::kSignatureSize> bytes{};

  uint32_t magic() const;
  uint32_t kind() const;
  uint8_t chip_code() const;
  uint32_t crc32() const;
  uint32_t crc_offset() const;
  uint32_t crc_length() const;
  ImageRegion region_a() const;
  ImageRegion region_b() const;
  FwVersionRecord version() const;

  void set_magic(uint32_t v);
  void set_kind(uint32_t v);
  void set_chip_code(uint8_t v);
  void set_crc32(uint32_t v);
  void set_crc_range(uint32_t offset, uint32_t length);
  void set_region_a(const ImageRegion& r);
  void set_region_b(const ImageRegion& r);
  void set_version(const FwVersionRecord& v);
};

// BOOT_ROM for the ROM request marker, BOOT_GOLDEN for a golden image,
// BOOT_FLASH for a normal image, BOOT_UNKNOWN for any other magic.
int32_t fwsig_boot_target(const FwSignature& sig);
