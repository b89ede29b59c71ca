/*
 * Checks the values written for the keys of a table and returns the first problem as text, or an
 * empty string when none is found. For each key pgValueProblem fetches two views of the value, the
 * parsed node and the text as written, and picks a checker by the key's type. The checkers compare
 * both views, so a value the parser took in another sense than the text says is reported rather
 * than programmed. Nothing is changed in the parser or the table.
 */
#include "bridge/pg_value_check.h"

#include <cstdint>
#include <vector>

#include "bridge/pg_key_table.h"
#include "bridge/serial_number.h"
#include "number_text.h"

namespace {

std::string trimSpaces(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  // Text of blanks alone ends here; substr would throw if it were given npos as its start.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool allOf(const std::string& text, size_t from, bool (*accept)(char)) {
  // Nothing left to test counts as a failure, so a lone "-" is not taken for a number.
  if (from >= text.size()) return false;
  for (size_t i = from; i < text.size(); ++i)
    if (!accept(text[i])) return false;
  return true;
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return hexDigitValue(c) >= 0; }

bool hasHexPrefix(const std::string& text) {
  // At least one character must follow the prefix; a bare "0x" is treated as unprefixed and then
  // fails on the x.
  return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Shifting a 64-bit value by 64 is undefined, hence the separate case from 8 bytes on. Size 2
// gives 0xFFFF.
uint64_t fieldMask(uint32_t size) { return size >= 8 ? UINT64_MAX : (uint64_t{1} << (8 * size)) - 1; }

// The number a value text says, as the field's bytes (two's complement for
// a negative one); false with a reason when it is no number or does not fit.
bool intendedNumber(const std::string& token, uint32_t size, uint64_t* value, std::string* why) {
  const std::string word = lowerAscii(token);
  if (word == "y" || word == "yes" || word == "true" || word == "on") {
    *value = 1;
    return true;
  }
  if (word == "n" || word == "no" || word == "false" || word == "off") {
    *value = 0;
    return true;
  }
  const bool hex = hasHexPrefix(token) && allOf(token, 2, isHexDigit);
  // A sign is accepted before decimal digits only: "-0x5" does not start with the prefix and fails
  // at the x.
  const size_t digitsFrom = !token.empty() && (token[0] == '-' || token[0] == '+') ? 1 : 0;
  if (!hex && !allOf(token, digitsFrom, isDecimalDigit)) {
    *why = token + " is not a number (decimal, 0x hexadecimal or a yes/no word)";
    return false;
  }
  const NumberText number = readNumberText(token, hex ? 16 : 10);
  const uint64_t mask = fieldMask(size);
  const uint64_t negativeLimit = size >= 8 ? uint64_t{1} << 63 : uint64_t{1} << (8 * size - 1);
  // One byte accepts -128 to 255. -1 becomes 0xFF under the mask, while -129 and 256 are refused.
  const bool fits = !number.overflow && (number.negative ? number.magnitude <= negativeLimit : number.magnitude <= mask);
  if (!fits) {
    *why = token + " does not fit " + std::to_string(size) + (size == 1 ? " byte" : " bytes");
    return false;
  }
  *value = (number.negative ? uint64_t{0} - number.magnitude : number.magnitude) & mask;
  return true;
}

// Works out the number from the written text on its own, then compares it with what the parser
// stored. A node that is not numeric is reported as if it were 0.
std::string numberProblem(const PGKeyDef& def, const std::string& written, const ParserNode& node) {
  // A ";" after the value starts a comment.
  const std::string token = trimSpaces(written.substr(0, written.find(';')));
  uint64_t value = 0;
  std::string why;
  if (!intendedNumber(token, def.size, &value, &why)) return why;
  const bool numeric = node.kind == NODE_HEX || node.kind == NODE_DEC || node.kind == NODE_BOOL;
  // Both sides are cut to the field's width, so a stored -1 equals 0xFF in a one-byte field.
  const uint64_t read = static_cast<uint64_t>(node.number) & fieldMask(def.size);
  if (!numeric || read != value)
    return written + " would be programmed as 0x" + lowerHexText(numeric ? read : 0) +
           "; write the number alone";
  return {};
}

// Checks the written pieces first and the parsed list after them, because the list alone no longer
// shows how a byte was spelled.
std::string bytesProblem(const PGKeyDef& def, const std::string& written, const ParserNode& node) {
  if (node.kind != NODE_BYTES) return written + " is not a list of bytes (two hexadecimal digits each)";
  size_t start = 0;
  while (start < written.size()) {
    size_t end = written.find(' ', start);
    // The last piece has no blank after it and runs to the end of the text.
    if (end == std::string::npos) end = written.size();
    const std::string piece = written.substr(start, end - start);
    const size_t digitsFrom = hasHexPrefix(piece) ? 2 : 0;
    // Repeated blanks give empty pieces, which are skipped. "1f" and "0x1f" pass, "1ff" does not.
    if (!piece.empty() && (piece.size() - digitsFrom > 2 || !allOf(piece, digitsFrom, isHexDigit)))
      return piece + " is not a byte (two hexadecimal digits)";
    start = end + 1;
  }
  const std::vector<uint8_t>& bytes = node.bytes;
  // Only a list that is too long is refused here; a shorter one passes this test.
  if (bytes.size() > def.size)
    return std::to_string(bytes.size()) + " bytes, the page holds " + std::to_string(def.size);
  if (def.type == PG_COUNTED_BYTES) {
    const size_t entry = def.tag == kPgTagU2Phy ? 2 : 3;
    // The count byte itself is the 1: a count of 2 wants 5 bytes for kPgTagU2Phy and 7 for other
    // tags.
    const size_t wanted = 1 + entry * bytes[0];
    if (bytes.size() != wanted)
      return "the count byte announces " + std::to_string(bytes[0]) + " entries of " + std::to_string(entry) +
             " bytes (" + std::to_string(wanted) + " bytes with the count), the list has " +
             std::to_string(bytes.size());
  }
  return {};
}

std::string stringProblem(const PGKeyDef& def, const std::string& written, const ParserNode& node) {
  if (node.kind != NODE_STRING) return written + " is not text in double quotes";
  if (def.tag != kPgTagSerial) return {};  // longer names are cut on the page, as the firmware's field wants
  const std::string serial = serialWithoutMarkers(node.text);
  // Each character takes two bytes of the field, so 32 bytes hold 16 characters. The markers are
  // not counted: "AB+0x01" is measured as "AB01".
  const size_t room = def.size / 2;
  if (serial.size() > room)
    return "the serial number " + serial + " has " + std::to_string(serial.size()) +
           " characters; the device's field holds " + std::to_string(room) +
           " and a cut serial would repeat on every device";
  return {};
}

// If a key occurs more than once, the first node decides; null means the key has no node.
const ParserNode* firstNode(const GeneralParser& parser, const std::string& key) {
  for (const ParserNode& node : parser.nodes())
    if (node.key == key) return &node;
  return nullptr;
}

}  // namespace

std::string pgValueProblem(const GeneralParser& parser, const PGKeyTable& table, const std::string& path,
                           bool serialRequired) {
  for (const PGKeyDef& def : table) {
    const ParserNode* node = firstNode(parser, def.key);
    int line = 0;
    std::string written;
    // An absent key is no problem unless it is the serial and the caller needs one. That message
    // has no line number, as there is no line to point to.
    if (!node || !parser.keySource(def.key, &line, &written)) {
      if (def.tag == kPgTagSerial && serialRequired)
        return path + ": " + def.key + ": missing; the serial number cannot be advanced";
      continue;
    }
    std::string why;
    switch (def.type) {
      case PG_NUMBER:
        why = numberProblem(def, written, *node);
        break;
      case PG_COUNTED_BYTES:
      case PG_FIXED_BYTES:
        why = bytesProblem(def, written, *node);
        break;
      case PG_USB_STRING:
      case PG_SCSI_STRING:
        why = stringProblem(def, written, *node);
        break;
    }
    // The first problem ends the walk, so later keys stay unchecked until this one is corrected.
    if (!why.empty()) return path + ":" + std::to_string(line) + ": " + def.key + ": " + why;
  }
  return {};
}
