// Building firmware images (see protocol/fw_image_build.h), under the
// names the device library uses.
#pragma once

#include "bridge/fw_signature.h"
#include "protocol/fw_image_build.h"

using FwImageRecipe = protocol::fwimage::ImageRecipe;
using protocol::fwimage::patternPayload;

inline std::vector<uint8_t> buildFwImage(const FwImageRecipe& recipe, const std::vector<uint8_t>& payload) {
  return protocol::fwimage::buildImage(recipe, payload);
}
