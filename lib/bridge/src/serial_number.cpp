#include "bridge/serial_number.h"

#include "number_text.h"

namespace {

bool isDecimal(const std::string& piece) {
  if (piece.empty()) return false;
  for (char c : piece)
    if (c < '0' || c > '9') return false;
  return true;
}

// A counter read as the standard unsigned conversions do: digits must be
// there. A hexadecimal one must fit 64 bits, in which it counts; a decimal
// one counts on its digits and may be of any width (its value then stops
// at the 64-bit maximum).
bool readCounter(const std::string& piece, int base, uint64_t* value, std::string* error) {
  const NumberText n = readNumberText(piece, base);
  if (!n.anyDigit) {
    *error = piece.empty() ? "empty segment in the serial number"
                           : "serial segment \"" + piece + "\" has no digits";
    return false;
  }
  if (n.overflow && base == 16) {
    *error = "serial counter \"" + piece + "\" does not fit 64 bits";
    return false;
  }
  *value = n.magnitude;
  return true;
}

// The last `width` characters of `digits` left-padded with "0" to `width`.
std::string fitWidth(const std::string& digits, size_t width) {
  if (digits.size() >= width) return digits.substr(digits.size() - width);
  return std::string(width - digits.size(), '0') + digits;
}

// `digits` (decimal) plus `increment`, modulo 10^width, done digit by digit
// so that every width wraps within itself in both directions: 999 + 1 =
// 000, 0000 - 1 = 9999, whatever the width.
std::string addDecimalDigits(const std::string& digits, int64_t increment) {
  const bool down = increment < 0;
  const uint64_t magnitude = down ? 0 - static_cast<uint64_t>(increment) : static_cast<uint64_t>(increment);
  const std::string step = std::to_string(magnitude);
  std::string out = digits;
  int carry = 0;  // a carry going up, a borrow going down
  for (size_t i = 0; i < out.size(); ++i) {
    const size_t at = out.size() - 1 - i;
    const int d = i < step.size() ? step[step.size() - 1 - i] - '0' : 0;
    int v = (out[at] - '0') + (down ? -d - carry : d + carry);
    carry = 0;
    if (v > 9) v -= 10, carry = 1;
    if (v < 0) v += 10, carry = 1;
    out[at] = static_cast<char>('0' + v);
  }
  return out;
}

// The counter advanced by `increment`: decimal ones on their digits (see
// above); hexadecimal ones in 64 bits, wrapping, which keeps them within
// any width up to 16 digits.
void advanceCounter(SerialSegment& s, int64_t increment) {
  if (s.kind == SerialSegment::Hexadecimal) {
    s.value += static_cast<uint64_t>(increment);
    return;
  }
  s.digits = addDecimalDigits(s.digits, increment);
  s.value = readNumberText(s.digits, 10).magnitude;
}

}  // namespace

bool split_serial(const std::string& text, char separator, std::vector<SerialSegment>* segments,
                  std::string* error) {
  segments->clear();
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::string reason;
  for (const std::string& piece : pieces) {
    SerialSegment segment;
    if (piece.size() >= 2 && piece[0] == '0' && (piece[1] == 'x' || piece[1] == 'X')) {
      segment.kind = SerialSegment::Hexadecimal;
      segment.digits = piece.substr(2);
      if (!readCounter(piece, 16, &segment.value, &reason)) break;
    } else if (isDecimal(piece) || piece.empty()) {
      segment.kind = SerialSegment::Decimal;
      segment.digits = piece;
      if (!readCounter(piece, 10, &segment.value, &reason)) break;
    } else {
      segment.digits = piece;
    }
    segments->push_back(std::move(segment));
  }
  if (!reason.empty()) {
    segments->clear();
    if (error) *error = reason;
    return false;
  }
  return true;
}

std::string join_serial(const std::vector<SerialSegment>& segments, char separator) {
  std::string text;
  for (size_t i = 0; i < segments.size(); ++i) {
    const SerialSegment& s = segments[i];
    if (s.kind == SerialSegment::Decimal)
      text += s.digits;
    else if (s.kind == SerialSegment::Hexadecimal)
      text += "0x" + fitWidth(lowerHexText(s.value), s.digits.size());
    else
      text += s.digits;
    if (i + 1 < segments.size()) text += separator;
  }
  return text;
}

bool advanceSerialText(const std::string& text, int64_t increment, std::string* next,
                       std::string* error) {
  std::vector<SerialSegment> segments;
  if (!split_serial(text, '+', &segments, error)) return false;
  for (SerialSegment& s : segments) {
    if (s.kind == SerialSegment::Decimal || s.kind == SerialSegment::Hexadecimal) {
      advanceCounter(s, increment);
      break;
    }
  }
  *next = join_serial(segments, '+');
  return true;
}

std::string serialWithoutMarkers(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '+') out += c;
  const size_t prefix = out.find("0x");
  if (prefix != std::string::npos) out.erase(prefix, 2);
  return out;
}
