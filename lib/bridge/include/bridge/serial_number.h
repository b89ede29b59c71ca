// The USB serial number as the .cfg holds it: segments cut at "+", of
// which the first decimal ("0001") or hexadecimal ("0x00ff") one is the
// counter that advances for every device. Counters keep their width and
// wrap within it. The device receives the text without the markers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SerialSegment {
  enum Kind : int32_t { Text = 0, Decimal = 1, Hexadecimal = 2 };
  int32_t kind = Text;
  std::string digits;  // the segment's text; a hexadecimal one without "0x"
  uint64_t value = 0;  // counters only; a decimal one past 64 bits stops at the maximum
};

// Cuts `text` at every `separator` (a separator at the very end gives no
// empty last piece) and reads each piece. False, with a reason in *error,
// when a piece is empty or a hexadecimal counter does not fit 64 bits.
// Decimal counters may be of any width.
[[nodiscard]] bool split_serial(const std::string& text, char separator,
                                std::vector<SerialSegment>* segments, std::string* error);
// Joins the segments with `separator`: a decimal counter as its digits, a
// hexadecimal one as "0x" and its value in lower case, with its width,
// keeping the last `width` digits.
std::string join_serial(const std::vector<SerialSegment>& segments, char separator);

// Adds `increment` to the first counter of `text`, wrapping within the
// counter's width in both directions (decimal counters of every width;
// hexadecimal ones up to 16 digits, wider ones wrap at 2^64), and returns
// the joined text in *next. A text without a counter comes out unchanged
// but for a trailing "+". False, with a reason, when splitting fails.
[[nodiscard]] bool advanceSerialText(const std::string& text, int64_t increment, std::string* next,
                                     std::string* error);

// The serial a device receives for `text`: every "+" removed, then the
// first "0x".
std::string serialWithoutMarkers(const std::string& text);
