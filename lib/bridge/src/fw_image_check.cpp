/*
 * Decides whether an image's signature suits a chip series, and measures images in flash and on
 * disk. The path-based checks load the signature through SptiUpdate_p and hand it to the
 * signature-based ones; a failed load gives false or -1.
 */
#include "bridge/fw_image_check.h"

#include <cstdio>

#include "bridge/sptiupdate_p.h"

namespace fw = protocol::fwimage;

bool fwsig_fits_series(const FwSignature& sig, uint8_t series, bool golden) {
  // Series 0 skips both the chip code and the magic test.
  if (series == 0) return true;
  uint32_t magic = sig.magic();
  // Series 6 and 7 take any image of their chip code as golden image.
  if ((series == 6 || series == 7) && golden) magic = fw::kMagicGolden;
  if (sig.chip_code() != series_chip_code(series)) return false;
  return golden ? magic == fw::kMagicGolden : magic == fw::kMagicNormal;
}

bool is_bin_for_chip(const std::string& image, const ICSeries& model, bool golden) {
  FwSignature sig;
  if (SptiUpdate_p::get_fwsig_from_bin(image, sig.bytes.data(), fw::kChipCheckRead, false) != 0)
    return false;
  return fwsig_fits_series(sig, model.series(), golden);
}

int64_t fwsig_flash_end(const FwSignature& sig) {
  const ImageRegion a = sig.region_a();
  // The end is exclusive and cut to 24 bits: 0x10000 + 0x20000 gives 0x30000, while 0xFF0000 +
  // 0x10000 gives 0.
  return (uint64_t{a.flash} + a.len) & 0xFFFFFF;
}

int64_t image_flash_end(const std::string& image) {
  FwSignature sig;
  if (SptiUpdate_p::get_fwsig_from_bin(image, sig.bytes.data(), fw::kHeaderRead, false) != 0)
    return -1;
  return fwsig_flash_end(sig);
}

int64_t get_bin_size(const std::string& image) {
  std::FILE* file = std::fopen(image.c_str(), "rb");
  if (!file) return -1;
  int64_t size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  std::fclose(file);
  return size;
}
