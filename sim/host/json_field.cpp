/*
 * Turns one JSON value at a time into a range-checked number, a length-checked string or a USB id.
 * A reader walks down the document with child() and element(), which extend the key path and hand
 * on the same error pointer, so a failure at depth writes its full path into the one string the
 * caller supplied. That string must outlive the fields made from it.
 */
#include "json_field.h"

#include <QString>
#include <cctype>
#include <cmath>

#include "platform/bridge_usb_ids.h"

namespace platform {
namespace {

// Larger JSON numbers are refused because beyond this some neighbouring integers share one double;
// such values have to come as "0x.." strings.
constexpr double kLargestExactDouble = 9007199254740992.0;  // 2^53

bool parseHex(const QString& s, uint64_t* out) {
  // The prefix and 1 to 16 digits, so the value fits in 64 bits.
  if (!s.startsWith("0x", Qt::CaseInsensitive) || s.size() < 3 || s.size() > 18) return false;
  // Digits only: the conversion below would also take a sign or spaces.
  for (const QChar c : s.mid(2)) {
    // isxdigit() takes only unsigned char values and EOF, so a non-ASCII character is replaced by
    // 0, which is no digit.
    if (!std::isxdigit(c.unicode() < 0x80 ? c.unicode() : 0)) return false;
  }
  bool ok = false;
  *out = s.mid(2).toULongLong(&ok, 16);
  return ok;
}

std::string hexText(uint64_t v) { return "0x" + QString::number(qulonglong(v), 16).toUpper().toStdString(); }

}  // namespace

JsonField::JsonField(const std::string& file, std::string key, std::string* error)
    : file_(file), key_(std::move(key)), error_(error) {}

JsonField JsonField::child(const std::string& name) const {
  return JsonField(file_, key_.empty() ? name : key_ + "." + name, error_);
}

JsonField JsonField::element(int index) const {
  return JsonField(file_, key_ + "[" + std::to_string(index) + "]", error_);
}

bool JsonField::fail(const std::string& problem) const {
  *error_ = file_ + ": " + (key_.empty() ? std::string("top level") : key_) + ": " + problem;
  return false;
}

bool JsonField::integer(const QJsonValue& value, int64_t min, uint64_t max, bool* negative,
                        uint64_t* magnitude) const {
  bool parsed = false;
  if (value.isDouble()) {
    const double d = value.toDouble();
    if (std::floor(d) == d && std::fabs(d) <= kLargestExactDouble) {
      parsed = true;
      *negative = d < 0;
      *magnitude = uint64_t(std::fabs(d));
    }
  } else if (value.isString()) {
    *negative = false;
    parsed = parseHex(value.toString(), magnitude);
  }
  // Sign and magnitude are compared apart, since no single integer type here holds both ends of
  // the range: with min -5, a -3 has magnitude 3 <= 5 and passes, while -6 fails.
  const bool inRange = parsed && (*negative ? min < 0 && *magnitude <= uint64_t(-min)
                                            : *magnitude <= max && (min <= 0 || *magnitude >= uint64_t(min)));
  if (inRange) return true;
  const std::string low = min < 0 ? std::to_string(min) : hexText(uint64_t(min));
  return fail("expected an integer from " + low + " to " + hexText(max) +
              " (a JSON number or a \"0x..\" string)");
}

bool JsonField::bytes(const QJsonValue& value, int maxBytes, std::string* out) const {
  if (!value.isString()) return fail("expected a string");
  const std::string utf8 = value.toString().toStdString();
  if (utf8.size() > size_t(maxBytes))
    return fail("longer than " + std::to_string(maxBytes) + " bytes (UTF-8)");
  *out = utf8;
  return true;
}

bool JsonField::text(const QJsonValue& value, int maxLength, std::string* out, bool asciiOnly) const {
  if (!value.isString()) return fail("expected a string");
  const QString s = value.toString();
  if (s.size() > maxLength) return fail("longer than " + std::to_string(maxLength) + " characters");
  for (const QChar c : s) {
    if (asciiOnly && (c.unicode() < 0x20 || c.unicode() > 0x7E))
      return fail("expected printable ASCII characters only");
  }
  *out = s.toStdString();
  return true;
}

bool JsonField::usbId(const QJsonValue& value, std::string* out) const {
  std::string text;
  // Nine characters are four digits, the colon and four digits.
  if (!this->text(value, 9, &text, true)) return false;
  if (!parseUsbId(text, out)) return fail("expected a USB id such as \"1a2b:5530\"");
  return true;
}

}  // namespace platform
