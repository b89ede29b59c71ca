/*
 * Decides, before an image is used, whether it suits the connected bridge and whether its regions
 * end within the bridge's flash. Both checks first load the image's signature block with
 * readSignature, then compare it with what the device reports. On a mismatch they return false and
 * put a message that starts with the image path in *error.
 */
#include "bridge/image_fit.h"

#include <algorithm>
#include <cstdio>

#include "bridge/flash_product_table.h"
#include "bridge/fw_image_check.h"
#include "bridge/spti_usb.h"
#include "bridge/sptiupdate.h"
#include "bridge/sptiupdate_p.h"
#include "bridge/text_format.h"

namespace {

bool readSignature(const std::string& image, FwSignature* sig, std::string* error) {
  if (SptiUpdate_p::get_fwsig_from_bin(image, sig->bytes.data(), protocol::fwimage::kSignatureSize,
                                       false) == 0)
    return true;
  *error = image + ": cannot read its 2048-byte signature block";
  return false;
}

}  // namespace

bool checkImageFitsBridge(dHandle& device, const std::string& image, int32_t* target,
                          std::string* error) {
  FwSignature sig;
  if (!readSignature(image, &sig, error)) return false;
  *target = fwsig_boot_target(sig);
  if (*target != BOOT_FLASH && *target != BOOT_GOLDEN) {
    *error = image + ": unknown image magic " + textf("0x%08X", sig.magic());
    return false;
  }
  SptiUsb usb;
  ICSeries model;
  usb.check_icseries(device, &model);
  const bool golden = *target == BOOT_GOLDEN;
  if (!fwsig_fits_series(sig, model.series(), golden)) {
    *error = image + ": not a " + (golden ? "golden" : "normal") + " image for this bridge (" +
             model.model_name() + ", series " + std::to_string(model.series()) + ", chip code " +
             std::to_string(series_chip_code(model.series())) + "; the image has chip code " +
             std::to_string(sig.chip_code()) + ")";
    return false;
  }
  return true;
}

bool checkImageFitsFlash(dHandle& device, const std::string& image, std::string* error) {
  FwSignature sig;
  if (!readSignature(image, &sig, error)) return false;
  // The highest flash byte any region writes, without the 24-bit wrap of
  // the flash end shown by `image info`: a wrapped write would land at the
  // start of the flash.
  uint64_t needed = 0;
  // An empty region writes nothing, so its flash address must not raise the limit. A region at
  // 0x1000 with length 0xF000 needs flash up to 0x10000, which a 64 kB flash just holds.
  for (const ImageRegion& r : {sig.region_a(), sig.region_b()})
    if (r.len != 0) needed = std::max(needed, uint64_t{r.flash} + r.len);
  SptiUpdate update;
  const int64_t sizeKB = update.read_flash_id(device, [](const uint8_t id[4]) {
    return int64_t{Flash::FLASH_PRODUCT_TABLE().get_flash_size_kB(id, 4)};
  });
  // Without a known flash size there is nothing to compare with, so the image is let through.
  if (sizeKB <= 0) return true;
  const uint64_t flashBytes = static_cast<uint64_t>(sizeKB) * 1024;
  if (needed <= flashBytes) return true;
  char text[160];
  std::snprintf(text, sizeof text,
                ": the image needs flash up to 0x%llX, but the bridge's flash holds 0x%llX bytes "
                "(%lld kB)",
                static_cast<unsigned long long>(needed), static_cast<unsigned long long>(flashBytes),
                static_cast<long long>(sizeKB));
  *error = image + text;
  return false;
}

