// Reading integers from text the way the C library's conversions do in the
// classic locale (leading white space, a sign, for base 16 an optional
// "0x", digits up to the first non-digit), independent of any locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct NumberText {
  uint64_t magnitude = 0;  // saturated at UINT64_MAX when it overflows
  bool negative = false;
  bool anyDigit = false;
  bool overflow = false;
};

// `base` is 10 or 16.
NumberText readNumberText(std::string_view text, int base);

// As strtoull: 0 without digits, UINT64_MAX on overflow, a '-' negates.
uint64_t toUnsignedLikeC(std::string_view text, int base);
// As strtoll in base 10: 0 without digits, saturated at the limits.
int64_t toSignedLikeC(std::string_view text);

// The value in lowercase hexadecimal without prefix or leading zeros.
std::string lowerHexText(uint64_t value);

// One hexadecimal digit's value, or -1.
int hexDigitValue(char c);
