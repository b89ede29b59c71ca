// The drive state as text lines "key value", PINs in hexadecimal; the
// shadow table is kept apart (it is binary and may be large).
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "sim/opal_drive.h"

namespace sim {
namespace {

// Two digits per byte, high half first: 0xF3 gives 15 then 3, so "f3". No bytes become "-",
// because loadStateText refuses a line without a value and an empty PIN must still survive a round
// trip.
std::string toHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  // The unsigned type keeps bytes from 0x80 up positive, so the shift gives an index of 0 to 15.
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 0x0F];
  }
  return hex.empty() ? "-" : hex;
}

bool fromHex(const std::string& hex, std::string* out) {
  out->clear();
  if (hex == "-") return true;
  // Up to 64 digits, that is 32 bytes. Checking the characters first means std::stoi below gets
  // exactly two valid digits and cannot throw. On failure *out has already been emptied.
  if (hex.size() % 2 != 0 || hex.size() > 64 ||
      hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  for (size_t i = 0; i < hex.size(); i += 2)
    *out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return true;
}

bool readFlag(const std::string& text, bool* out) {
  if (text != "0" && text != "1") return false;
  *out = text == "1";
  return true;
}

bool readCount(const std::string& text, uint32_t* out) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  // Ten digits fit easily in 64 bits, so std::stoull cannot overflow; 9999999999 gets this far and
  // is then refused for exceeding 4294967295.
  const unsigned long long value = std::stoull(text);
  if (value > UINT32_MAX) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

using FieldReader = std::function<bool(const std::string&, OpalDriveState&)>;

const std::map<std::string, FieldReader>& fieldReaders() {
  using S = OpalDriveState;
  // This table both parses a line and lists the keys loadStateText requires. A key added here
  // needs a matching line in stateText, or the drive's own output is refused as incomplete.
  static const std::map<std::string, FieldReader> readers = {
      {"owned", [](const std::string& v, S& s) { return readFlag(v, &s.owned); }},
      {"sid_pin", [](const std::string& v, S& s) { return fromHex(v, &s.sidPin); }},
      {"admin1_pin", [](const std::string& v, S& s) { return fromHex(v, &s.admin1Pin); }},
      {"locking_active", [](const std::string& v, S& s) { return readFlag(v, &s.lockingActive); }},
      {"range_set_up", [](const std::string& v, S& s) { return readFlag(v, &s.rangeSetUp); }},
      {"mbr_enabled", [](const std::string& v, S& s) { return readFlag(v, &s.mbrEnabled); }},
      {"mbr_done", [](const std::string& v, S& s) { return readFlag(v, &s.mbrDone); }},
      {"locked", [](const std::string& v, S& s) { return readFlag(v, &s.locked); }},
      {"sid_tries", [](const std::string& v, S& s) { return readCount(v, &s.sidTries); }},
      {"admin1_tries", [](const std::string& v, S& s) { return readCount(v, &s.admin1Tries); }},
      {"last_chunk_seen",
       [](const std::string& v, S& s) { return readFlag(v, &s.lastChunkSeen); }},
      {"next_chunk_offset",
       [](const std::string& v, S& s) { return readCount(v, &s.nextChunkOffset); }},
  };
  return readers;
}

}  // namespace

std::string OpalDrive::stateText() const {
  const OpalDriveState& s = state_;
  std::ostringstream out;
  // Flags print as 0 or 1 by stream default, the two forms readFlag accepts.
  out << "owned " << s.owned << "\n"
      << "sid_pin " << toHex(s.sidPin) << "\n"
      << "admin1_pin " << toHex(s.admin1Pin) << "\n"
      << "locking_active " << s.lockingActive << "\n"
      << "range_set_up " << s.rangeSetUp << "\n"
      << "mbr_enabled " << s.mbrEnabled << "\n"
      << "mbr_done " << s.mbrDone << "\n"
      << "locked " << s.locked << "\n"
      << "sid_tries " << s.sidTries << "\n"
      << "admin1_tries " << s.admin1Tries << "\n"
      << "last_chunk_seen " << s.lastChunkSeen << "\n"
      << "next_chunk_offset " << s.nextChunkOffset << "\n";
  return out.str();
}

bool OpalDrive::loadStateText(const std::string& text, std::string* error) {
  // Parsing fills a copy, so an error on a late line leaves the live state untouched.
  OpalDriveState loaded = state_;
  std::istringstream lines(text);
  std::string line;
  std::set<std::string> seen;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream words(line);
    std::string key, value, rest;
    // Splitting on whitespace also drops the carriage return of a CRLF line; a third word lands in
    // rest and makes the line invalid.
    words >> key >> value >> rest;
    const auto reader = fieldReaders().find(key);
    if (reader == fieldReaders().end() || value.empty() || !rest.empty() ||
        !reader->second(value, loaded)) {
      *error = "line " + std::to_string(number) + ": expected a known key and its value";
      return false;
    }
    if (!seen.insert(key).second) {
      *error = "line " + std::to_string(number) + ": " + key + " given twice";
      return false;
    }
  }
  // A file cut short must not leave the rest of the drive at its defaults.
  for (const auto& field : fieldReaders()) {
    if (!seen.count(field.first)) {
      *error = "missing " + field.first + " (the file is incomplete)";
      return false;
    }
  }
  // The text carries no shadow table, so the live one is kept. It is moved out only now, when no
  // check can fail any more.
  loaded.shadow = std::move(state_.shadow);
  state_ = std::move(loaded);
  return true;
}

}  // namespace sim
