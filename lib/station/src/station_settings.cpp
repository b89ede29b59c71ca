/*
 * Reads the settings file into a StationSettings and rewrites single keys in its text. Reading
 * goes line by line: blank lines and comments are passed over, the rest is split at the first '=',
 * and the value is checked by its key's own rule before it is stored. Writing works on the text
 * instead of the parsed settings, which is how comments and unrelated lines survive. Both sides
 * find a line's key with keyOf, so they agree on what a key is.
 */
#include "station/station_settings.h"

#include <fstream>
#include <sstream>

#include "platform/bridge_usb_ids.h"

namespace station {
namespace {

// '\r' is stripped as well, so a file with Windows line ends reads the same.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The key of a "key = value" line; empty for a comment or a blank line.
std::string keyOf(const std::string& line) {
  // A line without '=' gives its whole text as the key, because substr then takes everything; "=
  // x" gives an empty key.
  const std::string text = trimmed(line);
  if (text.empty() || text[0] == '#') return {};
  return trimmed(text.substr(0, text.find('=')));
}

// Appends to *ids, so the caller clears it first. The ids are stored in the form parseUsbId
// returns, not as typed.
bool parseIds(const std::string& value, std::vector<std::string>* ids, std::string* why) {
  std::istringstream words(value);
  std::string word;
  while (words >> word) {
    std::string id;
    if (!platform::parseUsbId(word, &id)) {
      *why = "USB id " + word + " is not four and four hexadecimal digits (such as 1a2b:5530)";
      return false;
    }
    ids->push_back(id);
  }
  return true;
}

}  // namespace

bool validGroupName(const std::string& name) {
  if (name.empty() || name.size() > 32) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || c == '_';
    // Digits and '-' are accepted from the second character on: "ops-2" passes, "-ops" and "2ops"
    // do not.
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '-'))) return false;
  }
  return true;
}

// *out starts from the defaults, so keys absent from the file keep them. After a failure it holds
// the values of the lines before the bad one.
bool readStationSettings(const std::string& path, StationSettings* out, std::string* error) {
  *out = StationSettings();
  std::ifstream in(path);
  if (!in) return true;  // a station not set up yet: the defaults
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string key = keyOf(line);
    // An empty key alone does not prove a blank line: a comment and "= x" have one too. The last
    // goes on and ends as an unknown key. Blank lines must leave here, since the next test looks
    // at the first character.
    if (key.empty() && trimmed(line).empty()) continue;
    if (trimmed(line)[0] == '#') continue;
    auto fail = [&](const std::string& why) {
      *error = path + " line " + std::to_string(number) + ": " + why;
      return false;
    };
    // Splitting at the first '=' leaves later ones in the value: "sockets = 1-3.1=1" gives
    // "1-3.1=1".
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("expected key = value");
    const std::string value = trimmed(line.substr(eq + 1));
    if (key == "name") {
      out->name = value;
    } else if (key == "usb-ids") {
      std::string why;
      // When the key is repeated, the later line replaces the ids instead of adding to them.
      out->usbIds.clear();
      if (!parseIds(value, &out->usbIds, &why)) return fail(why);
    } else if (key == "group") {
      if (!validGroupName(value)) return fail("group '" + value + "' is not a valid group name");
      out->group = value;
    } else if (key == "records-database") {
      out->recordsDatabase = value;
    } else if (key == "sockets") {
      std::string why;
      if (!parseSocketLabels(value, &out->sockets, &why)) return fail(why);
    } else if (key == "serial-source") {
      if (value != "cfg" && value != "records") return fail("serial-source '" + value + "': expected cfg or records");
      out->serialSource = value;
    } else {
      return fail("unknown key '" + key + "' (known: name, usb-ids, group, records-database, sockets, serial-source)");
    }
  }
  return true;
}

std::string withSetting(const std::string& text, const std::string& key, const std::string& value) {
  std::istringstream in(text);
  std::string line, result;
  bool replaced = false;
  while (std::getline(in, line)) {
    // A commented-out "# name = A" does not match, since keyOf gives an empty key for it.
    if (!replaced && keyOf(line) == key) {
      line = key + " = " + value;
      replaced = true;
    }
    // Each line gets a newline, even a last one that had none, so an appended key starts on its
    // own line: "name = A" plus group "ops" gives "name = A\ngroup = ops\n".
    result += line + "\n";
  }
  if (!replaced) result += key + " = " + value + "\n";
  return result;
}

std::string usbIdsText(const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) text += (text.empty() ? "" : " ") + id;
  return text;
}

}  // namespace station
