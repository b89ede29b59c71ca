// Reading a command's words: options, flags, positionals and numbers.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cli {

struct ParsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;  // "--out" -> value
  std::set<std::string> flags;                 // "--json"

  bool has(const std::string& name) const { return flags.count(name) || options.count(name); }
  std::string option(const std::string& name, const std::string& fallback = {}) const;
};

// Splits `args` into options that take a value (`valueOptions`, as
// "--out FILE" or "--out=FILE"), flags (`flagOptions`) and positionals.
// An unknown option or a missing value gives false and a one-line *error.
bool parseArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
               const std::set<std::string>& flagOptions, ParsedArgs* out, std::string* error);

// Decimal or 0x-hexadecimal, the whole text, within uint64_t.
bool parseNumber(const std::string& text, uint64_t* value);
// The same, also checked against `max`; *error names `what` and the text.
bool parseNumber(const std::string& text, uint64_t max, const std::string& what, uint64_t* value,
                 std::string* error);

}  // namespace cli
