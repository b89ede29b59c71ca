/*
 * Finds a serial number by trying each byte of a page as the start of a record, and cuts the page
 * out of a saved parameter window.
 */
#include "page_serial.h"

#include <fstream>
#include <iterator>

namespace {
constexpr uint8_t kSerialTag = 7;
constexpr uint8_t kStringDescriptor = 3;
constexpr size_t kPageOffset = 2048;
constexpr size_t kPageSize = 2048;
}  // namespace

std::string serialOnPage(const std::vector<uint8_t>& page, const std::string& prefix) {
  for (size_t at = 0; at + 3 <= page.size(); ++at) {
    const size_t length = page[at + 1];
    // The length counts itself and the type byte but not the tag: "SN1" has length 8 and takes 9
    // bytes.
    if (page[at] != kSerialTag || page[at + 2] != kStringDescriptor || length < 2 || length % 2 != 0 ||
        at + 1 + length > page.size()) {
      continue;
    }
    std::string text;
    bool ascii = true;
    for (size_t c = at + 3; c + 1 < at + 1 + length; c += 2) {
      ascii = ascii && page[c + 1] == 0 && page[c] >= 0x20 && page[c] < 0x7f;
      text += char(page[c]);
    }
    // After a mismatch the search goes on at the next byte, not behind the supposed record.
    if (ascii && text.compare(0, prefix.size(), prefix) == 0) return text;
  }
  return {};
}

std::vector<uint8_t> pageInState(const std::string& stateDir, int bridgeNumber) {
  std::ifstream in(stateDir + "/bridge" + std::to_string(bridgeNumber) + "/param.bin", std::ios::binary);
  const std::vector<uint8_t> window(std::istreambuf_iterator<char>(in), {});
  // A file that is missing or too short gives an empty page.
  if (window.size() < kPageOffset + kPageSize) return {};
  return std::vector<uint8_t>(window.begin() + kPageOffset, window.begin() + kPageOffset + kPageSize);
}
