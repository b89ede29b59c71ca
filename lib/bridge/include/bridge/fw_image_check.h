// Checks on a firmware image file that need no device: which chip it fits,
// how much flash it needs, how big it is.
#pragma once

#include <cstdint>
#include <string>

#include "bridge/fw_signature.h"
#include "bridge/ic_series.h"

// Whether an image with this signature may be written to a chip of `series`
// as a normal image (golden false) or as a golden image (golden true). Every
// image fits an unknown chip (series 0). For series 6 and 7 the golden check
// does not look at the magic: any image with the right chip code passes.
bool fwsig_fits_series(const FwSignature& sig, uint8_t series, bool golden);

// The same for an image file (its first 16 bytes); false when unreadable.
bool is_bin_for_chip(const std::string& image, const ICSeries& model, bool golden);

// Flash end the image needs: (region A flash + region A length) masked to
// 24 bits, or -1 when the block cannot be read.
int64_t image_flash_end(const std::string& image);
int64_t fwsig_flash_end(const FwSignature& sig);

// File size in bytes, or -1 when the file cannot be opened.
int64_t get_bin_size(const std::string& image);
