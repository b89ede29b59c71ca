/*
 * Builds zero-filled parameter blocks that carry a password and its length, in either of two
 * layouts that differ in where those two fields sit.
 */
#include "opal/opal_param_block.h"

#include <algorithm>
#include <cstring>

#include "protocol/opal_protocol.h"

namespace {

// The caller must pass a lengthByte below length, as it is not checked here.
std::vector<uint8_t> placePassword(const OpalPassword& password, uint32_t length,
                                   uint32_t lengthByte, uint32_t passwordBytes) {
  std::vector<uint8_t> block(length, 0);
  const uint32_t n = std::min<uint32_t>(password.length, protocol::opal::kMaxPassword);
  // A password that does not fit leaves the whole block zero, length byte included, rather than
  // being cut to the space left.
  if (passwordBytes + n > length) return block;
  block[lengthByte] = static_cast<uint8_t>(n);
  std::memcpy(block.data() + passwordBytes, password.bytes.data(), n);
  return block;
}

}  // namespace

std::vector<uint8_t> makePwdBlock(const OpalPassword& password, uint32_t length) {
  return placePassword(password, length, protocol::opal::kPwdLengthByte, protocol::opal::kPwdBytes);
}

std::vector<uint8_t> makeAuthBlock(const OpalPassword& password, uint32_t length) {
  return placePassword(password, length, protocol::opal::kAuthLengthByte,
                       protocol::opal::kAuthBytes);
}
