/*
 * Formats version numbers and build dates as dotted text.
 */
#include "bridge/fw_version_text.h"

std::string fwVersionText(const FwVersionRecord& record) {
  return std::to_string(record.major) + "." + std::to_string(record.minor) + "." +
         std::to_string(record.patch);
}

std::string fwBuildDateText(uint32_t buildDate) {
  std::string digits = std::to_string(buildDate);
  if (digits.size() < 8) digits.insert(0, 8 - digits.size(), '0');
  const size_t n = digits.size();
  // Splits the last eight digits 4-2-2: 12345678 becomes "1234.56.78", and 123 is first padded to
  // 00000123.
  return digits.substr(n - 8, 4) + "." + digits.substr(n - 4, 2) + "." + digits.substr(n - 2, 2);
}
