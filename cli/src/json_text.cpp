/*
 * Builds JSON by appending to a string. Objects and arrays keep their members in body_ without the
 * outer brackets, which text() adds, so adding may go on after a call to it. A nested value is
 * copied as text when added; later changes to it do not show in its parent.
 */
#include "json_text.h"

#include <cstdio>

namespace cli {

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Every object overload ends here. The json argument must already be valid JSON, since only the
// key is escaped; a key added twice appears twice.
JsonObject& JsonObject::raw(const std::string& key, const std::string& json) {
  if (!body_.empty()) body_ += ",";
  body_ += jsonString(key) + ":" + json;
  return *this;
}

JsonObject& JsonObject::add(const std::string& key, const std::string& value) {
  return raw(key, jsonString(value));
}
JsonObject& JsonObject::add(const std::string& key, const char* value) {
  // A null pointer becomes the JSON null, not an empty string.
  return raw(key, value ? jsonString(value) : "null");
}
JsonObject& JsonObject::add(const std::string& key, int64_t value) {
  return raw(key, std::to_string(value));
}
JsonObject& JsonObject::add(const std::string& key, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return raw(key, text);
}
JsonObject& JsonObject::add(const std::string& key, bool value) {
  return raw(key, value ? "true" : "false");
}
JsonObject& JsonObject::add(const std::string& key, const JsonObject& value) {
  return raw(key, value.text());
}
JsonObject& JsonObject::add(const std::string& key, const JsonArray& value) {
  return raw(key, value.text());
}

JsonArray& JsonArray::add(const JsonObject& value) {
  if (!body_.empty()) body_ += ",";
  body_ += value.text();
  return *this;
}

JsonArray& JsonArray::add(int64_t value) {
  if (!body_.empty()) body_ += ",";
  body_ += std::to_string(value);
  return *this;
}

JsonArray& JsonArray::add(const std::string& value) {
  if (!body_.empty()) body_ += ",";
  body_ += jsonString(value);
  return *this;
}

}  // namespace cli
