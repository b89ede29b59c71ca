#include "cfg_value.h"

#include <regex>

#include "number_text.h"

namespace {

// The kind rules, tried in this order; the first whose pattern occurs
// anywhere in the value decides. Compiled once, in the classic locale.
std::regex classicRegex(const char* pattern, std::regex::flag_type flags) {
  std::regex re;
  re.imbue(std::locale::classic());
  re.assign(pattern, std::regex::ECMAScript | flags);
  return re;
}

const std::regex& stringRule() {
  static const std::regex re = classicRegex("\"([^\"]*)\"", {});
  return re;
}
const std::regex& bytesRule() {
  static const std::regex re = classicRegex("([0-9a-f][0-9a-f][ ]+)+[0-9a-f][0-9a-f]", std::regex::icase);
  return re;
}
const std::regex& hexRule() {
  static const std::regex re = classicRegex("0x[0-9a-f]+", std::regex::icase);
  return re;
}
const std::regex& decRule() {
  static const std::regex re = classicRegex("[.]?[0-9]+", {});
  return re;
}
const std::regex& boolRule() {
  static const std::regex re = classicRegex(
      "[ ]*(?!\")((y(?:es)?|(true)|(on))|(n(?:o)?|(false)|(off))){1}(?!\")[ ]*", std::regex::icase);
  return re;
}

// Whether a rule occurs in a text is the same with every run of spaces cut
// to one (the rules only ever ask for "one or more" or "any number of"
// spaces), and the matcher backtracks quadratically over long runs.
std::string withSingleSpaces(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The digits after the first lowercase "x" that is not the first character,
// up to the next space, read from the last one backwards in 32-bit
// arithmetic: the eight last digits count, a non-digit stops the scan.
// A value that has only an uppercase "X" (as in "0X1F") is read after it.
int64_t hexValue(const std::string& value) {
  size_t x = value.find('x', 1);
  if (x == std::string::npos) x = value.find('X', 1);
  if (x == std::string::npos || x + 1 >= value.size()) return 0;
  const size_t end = value.find(' ', x + 1);
  const std::string digits = value.substr(x + 1, end == std::string::npos ? std::string::npos : end - x - 1);
  uint32_t sum = 0;
  uint32_t weight = 1;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    const int d = hexDigitValue(*it);
    if (d < 0) break;
    sum += static_cast<uint32_t>(d) * weight;
    weight *= 16;
  }
  return sum;
}

std::vector<uint8_t> byteList(const std::string& value) {
  std::vector<uint8_t> bytes;
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find(' ', start);
    if (end == std::string::npos) end = value.size();
    if (end > start)  // several spaces in a row separate, they add no bytes
      bytes.push_back(static_cast<uint8_t>(toUnsignedLikeC(std::string_view(value).substr(start, end - start), 16)));
    start = end + 1;
  }
  return bytes;
}

}  // namespace

ParserNode readCfgValue(const std::string& value) {
  ParserNode node;
  const std::string probe = withSingleSpaces(value);
  if (std::regex_search(probe, stringRule())) {
    node.kind = NODE_STRING;
    const size_t first = value.find('"');
    const size_t last = value.rfind('"');
    node.text = value.substr(first + 1, last - first - 1);
  } else if (std::regex_search(probe, bytesRule())) {
    node.kind = NODE_BYTES;
    node.bytes = byteList(value);
  } else if (std::regex_search(probe, hexRule())) {
    node.kind = NODE_HEX;
    node.number = hexValue(value);
  } else if (std::regex_search(probe, decRule())) {
    node.kind = NODE_DEC;
    node.number = toSignedLikeC(value);
  } else if (std::regex_search(probe, boolRule())) {
    node.kind = NODE_BOOL;
    node.text = lowerAscii(value);
    node.number = (node.text == "true" || node.text == "yes" || node.text == "on" || node.text == "y") ? 1 : 0;
  }
  return node;
}

namespace {

const char kHexDigits[] = "0123456789abcdef";

// Keeps the style of the word the file had: y/n, yes/no, on/off, or
// true/false for anything else.
std::string boolWord(const ParserNode& node) {
  const bool on = node.number != 0;
  if (node.text == "y" || node.text == "n") return on ? "y" : "n";
  if (node.text == "yes" || node.text == "no") return on ? "yes" : "no";
  if (node.text == "on" || node.text == "off") return on ? "on" : "off";
  return on ? "true" : "false";
}

}  // namespace

std::string cfgValueText(const ParserNode& node) {
  switch (node.kind) {
    case NODE_BYTES: {
      std::string text;
      for (uint8_t b : node.bytes) {
        text += kHexDigits[b >> 4];
        text += kHexDigits[b & 0xF];
        text += ' ';
      }
      return text;
    }
    case NODE_HEX:
      return "0x" + lowerHexText(static_cast<uint64_t>(node.number));
    case NODE_DEC:
      return std::to_string(node.number);
    case NODE_STRING:
      return '"' + node.text + '"';
    case NODE_BOOL:
      return boolWord(node);
    case NODE_NONE:
      break;
  }
  return {};
}

bool sameCfgValue(const ParserNode& a, const ParserNode& b) {
  return a.kind == b.kind && a.bytes == b.bytes && a.number == b.number && a.text == b.text;
}

std::string rewrittenCfgValue(const std::string& written, const ParserNode& node) {
  const std::string normal = cfgValueText(node);
  std::string kept;
  if (node.kind == NODE_STRING) {
    const size_t first = written.find('"');
    const size_t last = written.rfind('"');
    if (first != std::string::npos && last > first)
      kept = written.substr(0, first) + normal + written.substr(last + 1);
  } else {
    const size_t tokenEnd = written.find(' ');
    if (tokenEnd != std::string::npos) kept = normal + written.substr(tokenEnd);
  }
  if (kept.empty()) return normal;
  ParserNode reread = readCfgValue(kept);
  // A word is read as its truth; its spelling may differ.
  if (node.kind == NODE_BOOL && reread.kind == NODE_BOOL) reread.text = node.text;
  return sameCfgValue(reread, node) ? kept : normal;
}
