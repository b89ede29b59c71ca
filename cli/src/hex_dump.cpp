/*
 * Formats bytes and 32-bit values as hex text, piece by piece through a small stack buffer.
 */
#include "hex_dump.h"

#include <cstdio>

namespace cli {

std::string hexDump(const uint8_t* data, size_t length, bool withAddress, uint32_t base) {
  std::string out;
  char text[16];
  for (size_t line = 0; line < length; line += 16) {
    if (withAddress) {
      std::snprintf(text, sizeof text, "%08X: ", static_cast<unsigned>(base + line));
      out += text;
    }
    // The last line may be short: 20 bytes give a line of 16 and one of 4; no bytes give an empty
    // string.
    for (size_t i = line; i < length && i < line + 16; ++i) {
      std::snprintf(text, sizeof text, i == line ? "%02x" : " %02x", data[i]);
      out += text;
    }
    out += '\n';
  }
  return out;
}

std::string hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace cli
