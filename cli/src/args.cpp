/*
 * Sorts a command's words in one pass from left to right and converts number texts strictly.
 * parseArgs adds to *out without clearing it, so after a failure the words read so far remain
 * there; the number parsers write *value only on success.
 */
#include "args.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace cli {

std::string ParsedArgs::option(const std::string& name, const std::string& fallback) const {
  const auto it = options.find(name);
  return it != options.end() ? it->second : fallback;
}

bool parseArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
               const std::set<std::string>& flagOptions, ParsedArgs* out, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // "-", "-x" and a bare "--" therefore count as positionals.
    if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
      out->positional.push_back(word);
      continue;
    }
    const size_t eq = word.find('=');
    // Without '=' the whole word is the name; "--out=a=b" splits at the first one, giving "a=b".
    const std::string name = word.substr(0, eq);
    if (valueOptions.count(name)) {
      if (eq != std::string::npos) {
        out->options[name] = word.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        // The next word is taken unseen, even one starting with "--"; a repeated option keeps its
        // last value.
        out->options[name] = args[++i];
      } else {
        *error = "option " + name + " needs a value";
        return false;
      }
    } else if (flagOptions.count(name) && eq == std::string::npos) {
      out->flags.insert(name);
    } else {
      *error = "unknown option " + word;
      return false;
    }
  }
  return true;
}

bool parseNumber(const std::string& text, uint64_t* value) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = text.substr(hex ? 2 : 0);
  if (digits.empty()) return false;
  // strtoull alone would skip leading blanks and accept a sign, turning "-1" into the largest
  // value.
  for (const char c : digits)
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
      return false;
  // Overflow shows only in errno, since the value returned for it, ULLONG_MAX, is also a valid
  // result.
  errno = 0;
  const unsigned long long parsed = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  if (errno != 0) return false;
  *value = parsed;
  return true;
}

bool parseNumber(const std::string& text, uint64_t max, const std::string& what, uint64_t* value,
                 std::string* error) {
  uint64_t parsed = 0;
  if (!parseNumber(text, &parsed)) {
    *error = "invalid " + what + " '" + text + "' (decimal or 0x-hex expected)";
    return false;
  }
  if (parsed > max) {
    *error = what + " '" + text + "' is out of range";
    return false;
  }
  *value = parsed;
  return true;
}

}  // namespace cli
