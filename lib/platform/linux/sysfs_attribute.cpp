/*
 * Reads one-line attribute files and symbolic links, turning failures into empty answers.
 * readDecimal and readHex pass the text from readAttribute to parseDigits, so a sign, a "0x"
 * prefix or an inner blank yields nothing rather than a partial number.
 */
#include "sysfs_attribute.h"

#include <filesystem>
#include <fstream>

namespace platform::linuxbackend {
namespace fs = std::filesystem;
namespace {

// Attributes are short; a longer line is not one we want.
constexpr size_t kMaxAttribute = 4096;

// maxDigits is what keeps the value within 32 bits: nine decimal digits reach 999999999, eight
// hexadecimal ones 0xFFFFFFFF.
std::optional<uint32_t> parseDigits(const std::string& text, int base, size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
  }
  return value;
}

}  // namespace

std::optional<std::string> readAttribute(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  // getline fails on an empty file, which therefore gives nothing, while a blank first line gives
  // an empty string.
  if (!in || !std::getline(in, line) || line.size() > kMaxAttribute) return std::nullopt;
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
    line.pop_back();
  return line;
}

std::optional<uint32_t> readDecimal(const std::string& file) {
  const auto text = readAttribute(file);
  return text ? parseDigits(*text, 10, 9) : std::nullopt;
}

std::optional<uint32_t> readHex(const std::string& file) {
  const auto text = readAttribute(file);
  return text ? parseDigits(*text, 16, 8) : std::nullopt;
}

std::string linkName(const std::string& link) {
  std::error_code ec;
  // Only the link's own text is read, so its target need not exist.
  const fs::path target = fs::read_symlink(link, ec);
  return ec ? std::string() : target.filename().string();
}

}  // namespace platform::linuxbackend
