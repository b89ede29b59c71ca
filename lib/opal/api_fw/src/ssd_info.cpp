/*
 * Decodes the MSID answer and interprets the discovery flags, without any device access.
 */
#include "opal/ssd_info.h"

#include <cstring>

// *msid is emptied before the length check, so a refused block leaves no old password in it.
// Length 0 is accepted and gives an empty password.
bool decodeMsidBlock(const uint8_t* block, OpalPassword* msid) {
  namespace op = protocol::opal;
  *msid = OpalPassword{};
  const uint8_t length = block[op::kPwdLengthByte];
  if (length > op::kMaxPassword) return false;
  msid->length = length;
  std::memcpy(msid->bytes.data(), block + op::kPwdBytes, length);
  return true;
}

// The enabled bit alone is not enough: if the not-supported or the locked bit is set beside it,
// the result is false.
bool mbrShadowEnabled(uint8_t discoveryFlags) {
  namespace flag = protocol::opal::flag;
  return (discoveryFlags & flag::kMbrEnabled) != 0 &&
         (discoveryFlags & (flag::kMbrNotSupported | flag::kLocked)) == 0;
}
