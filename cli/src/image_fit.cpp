/*
 * Decides whether an image file suits the connected bridge and which boot target it is for. The
 * signature block is read from the file, its boot target selects normal or golden, and the
 * signature is then matched with the series the bridge reports.
 */
#include "image_fit.h"

#include <cstdio>

#include "bridge/fw_image_check.h"
#include "bridge/spti_usb.h"
#include "bridge/sptiupdate_p.h"
#include "hex_dump.h"

namespace cli {

// *target is set before the later checks, so it may hold a value even when the result is false;
// use it only on true.
bool checkImageFitsBridge(dHandle& device, const std::string& image, int32_t* target,
                          std::string* error) {
  FwSignature sig;
  if (SptiUpdate_p::get_fwsig_from_bin(image, sig.bytes.data(), protocol::fwimage::kSignatureSize,
                                       false) != 0) {
    *error = image + ": cannot read its 2048-byte signature block";
    return false;
  }
  *target = fwsig_boot_target(sig);
  // Refused before the bridge is queried.
  if (*target != BOOT_FLASH && *target != BOOT_GOLDEN) {
    *error = image + ": unknown image magic " + hex32(sig.magic());
    return false;
  }
  SptiUsb usb;
  ICSeries model;
  usb.check_icseries(device, &model);
  // The fit depends on the target as well as the series, so the same flag goes into the test and
  // the message.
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

}  // namespace cli
