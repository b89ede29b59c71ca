/*
 * Parses and formats integers without using the locale. readNumberText does the scanning and
 * records sign, magnitude and overflow separately; toUnsignedLikeC and toSignedLikeC then turn
 * that result into C-style values.
 */
#include "number_text.h"

#include <limits>

namespace {

bool isClassicSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(char c, int base) {
  const int v = base == 16 ? hexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
  // In base 10 a non-digit is already -1 and passes through unchanged.
  return v < base ? v : -1;
}

}  // namespace

std::string lowerHexText(uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string digits;
  // The loop runs at least once so that 0 gives "0". For 0x2F it finds 'f' first and then puts '2'
  // before it.
  do {
    digits.insert(digits.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return digits;
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

NumberText readNumberText(std::string_view text, int base) {
  NumberText result;
  size_t i = 0;
  while (i < text.size() && isClassicSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    result.negative = text[i] == '-';
    ++i;
  }
  // The prefix counts only when a digit follows it; "0x" alone reads as 0.
  if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      hexDigitValue(text[i + 2]) >= 0)
    i += 2;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (; i < text.size(); ++i) {
    const int d = digitValue(text[i], base);
    if (d < 0) break;
    result.anyDigit = true;
    // Further digits are still consumed after an overflow, but the magnitude stays at the maximum.
    if (result.overflow) continue;
    // Testing before multiplying avoids the wrap. In base 10, magnitude 1844674407370955161 can
    // still take the digit 5, which gives exactly UINT64_MAX, but not 6.
    if (result.magnitude > (kMax - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
      result.overflow = true;
      result.magnitude = kMax;
    } else {
      result.magnitude = result.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
  }
  return result;
}

uint64_t toUnsignedLikeC(std::string_view text, int base) {
  const NumberText n = readNumberText(text, base);
  if (n.overflow) return std::numeric_limits<uint64_t>::max();
  // Unsigned negation wraps, so "-1" gives UINT64_MAX.
  return n.negative ? 0 - n.magnitude : n.magnitude;
}

int64_t toSignedLikeC(std::string_view text) {
  const NumberText n = readNumberText(text, 10);
  constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (n.negative) {
    if (n.overflow || n.magnitude > kMaxPositive + 1) return std::numeric_limits<int64_t>::min();
    // The lowest int64_t has a magnitude one above the highest, so it cannot be made by negating a
    // positive int64_t and is returned directly.
    return n.magnitude == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min()
                                           : -static_cast<int64_t>(n.magnitude);
  }
  if (n.overflow || n.magnitude > kMaxPositive) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(n.magnitude);
}
