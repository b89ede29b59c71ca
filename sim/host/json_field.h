// Reading one value of a bench file with an error that names the file and
// the key ("bench.json: bridges[1].flash_size: ..."). Numbers are JSON
// integers or "0x.." hexadecimal strings.
#pragma once

#include <QJsonValue>
#include <cstdint>
#include <string>

namespace platform {

class JsonField {
 public:
  JsonField(const std::string& file, std::string key, std::string* error);

  const std::string& key() const { return key_; }
  JsonField child(const std::string& name) const;
  JsonField element(int index) const;

  // Always false: records "<file>: <key>: <problem>" as the error.
  bool fail(const std::string& problem) const;

  template <typename T>
  bool number(const QJsonValue& value, int64_t min, uint64_t max, T* out) const {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!integer(value, min, max, &negative, &magnitude)) return false;
    *out = negative ? static_cast<T>(-static_cast<int64_t>(magnitude)) : static_cast<T>(magnitude);
    return true;
  }
  // A string of at most maxLength characters (printable ASCII when asked).
  bool text(const QJsonValue& value, int maxLength, std::string* out, bool asciiOnly = false) const;
  // A USB id "vvvv:pppp" (hexadecimal), stored in lower case.
  bool usbId(const QJsonValue& value, std::string* out) const;
  // A string whose UTF-8 form has at most maxBytes bytes (for fields of a
  // fixed byte size on the device).
  bool bytes(const QJsonValue& value, int maxBytes, std::string* out) const;

 private:
  bool integer(const QJsonValue& value, int64_t min, uint64_t max, bool* negative,
               uint64_t* magnitude) const;

  std::string file_;
  std::string key_;
  std::string* error_;
};

}  // namespace platform
