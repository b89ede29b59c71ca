// What the bridge reports about its Opal drive: the discovery block, the
// identify block and the MSID.
#pragma once

#include <array>
#include <cstdint>

#include "opal/opal_password.h"
#include "protocol/opal_protocol.h"

struct SsdInfo {
  std::array<uint8_t, protocol::opal::len::kDiscovery> discovery{};
  std::array<uint8_t, protocol::opal::len::kIdentify> identify{};
  OpalPassword msid;  // length, then up to 32 bytes

  uint8_t discoveryFlags() const { return discovery[protocol::opal::kDiscoveryFlagsByte]; }
};

// Takes the MSID out of the 36-byte answer of the MSID function (byte 1 =
// length, bytes 2-33). False, leaving *msid empty, when the length is over
// 32: such an answer is garbage, not a credential.
[[nodiscard]] bool decodeMsidBlock(const uint8_t* block, OpalPassword* msid);

// MBR shadowing is in effect: enabled, and neither of the two flags that
// rule it out (no shadow support, range locked) is set.
bool mbrShadowEnabled(uint8_t discoveryFlags);
