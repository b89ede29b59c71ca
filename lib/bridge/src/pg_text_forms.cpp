/*
 * Turns bytes and numbers into lower-case hexadecimal text: {0x0A, 0xFF} becomes "0a ff ", with
 * the space after the last byte kept.
 */
#include "bridge/pg_text_forms.h"

#include <cstdio>

std::string pgHexText(const uint8_t* data, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(3 * length);
  for (size_t i = 0; i < length; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0xF];
    text += ' ';
  }
  return text;
}

std::string pgNumberText(uint64_t number, uint32_t size) {
  char text[40];
  // Two digits per byte of size: 0x1F with size 2 gives 0x001f.
  std::snprintf(text, sizeof text, "0x%0*llx", static_cast<int>(2 * size),
                static_cast<unsigned long long>(number));
  return text;
}
