// Building firmware images (see protocol/fw_image_build.h), under the
// names the device library uses.
#pragma once

#include "bridge/fw_signature.h"
#include "protocol/fw_image_build.h"

using FwImageSpec = protocol::fwimage::ImageSpec;
using protocol::fwimage::patternPayload;

inline std::vector<uint8_t> buildFwImage(const FwImageSpec& spec, const std::vector<uint8_t>& payload) {
  return protocol::fwimage::buildImage(spec, payload);
}
