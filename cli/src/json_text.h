// Small JSON writers for the commands that print --json: one object or
// array built field by field, keys in the order they were added.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

class JsonArray;

class JsonObject {
 public:
  JsonObject& add(const std::string& key, const std::string& value);
  JsonObject& add(const std::string& key, const char* value);
  JsonObject& add(const std::string& key, int64_t value);
  JsonObject& add(const std::string& key, double value);  // four decimals
  JsonObject& add(const std::string& key, bool value);
  JsonObject& add(const std::string& key, const JsonObject& value);
  JsonObject& add(const std::string& key, const JsonArray& value);
  std::string text() const { return "{" + body_ + "}"; }

 private:
  JsonObject& raw(const std::string& key, const std::string& json);
  std::string body_;
};

class JsonArray {
 public:
  JsonArray& add(int64_t value);
  JsonArray& add(const JsonObject& value);
  JsonArray& add(const std::string& value);
  std::string text() const { return "[" + body_ + "]"; }

 private:
  std::string body_;
};

// `text` as a JSON string literal, quotes included.
std::string jsonString(const std::string& text);

}  // namespace cli
