/*
 * Parses, prints, searches and stores the pairs of USB port path and socket label.
 * parseSocketLabels turns the setting's value into a list in which ports and labels are both
 * unique, using the two lookups to find repeats. socketLabelsText is its inverse, and
 * writeSocketLabels puts that text into the settings file through withSetting, leaving the other
 * settings alone.
 */
#include "station/socket_labels.h"

#include <sstream>

#include "station/station_settings.h"
#include "text_file.h"

namespace station {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool validPortPath(const std::string& text) {
  // Digits, then '-', then digit groups joined by '.': "1-3", "2-1.4.2".
  const size_t dash = text.find('-');
  // Refuses a missing or leading dash and one with nothing after it, such as "1-".
  if (dash == 0 || dash == std::string::npos || dash + 1 >= text.size() || text.size() > 64) return false;
  for (size_t i = 0; i < dash; ++i)
    if (!isDigit(text[i])) return false;
  // True while the last character read was a digit. In "2-1.4.2" each dot follows a digit; "1-.3"
  // fails at its dot, and "1-3." ends with this false.
  bool digitBefore = false;
  for (size_t i = dash + 1; i < text.size(); ++i) {
    if (isDigit(text[i])) {
      digitBefore = true;
    } else if (text[i] == '.' && digitBefore) {
      digitBefore = false;
    } else {
      return false;
    }
  }
  return digitBefore;
}

// A label may not look like a port path, so "1-3" is refused while "1" and "A-3" pass. Spaces and
// '=' are excluded because they separate the entries and their halves in the settings line.
bool validSocketLabel(const std::string& text) {
  if (text.empty() || text.size() > 16 || validPortPath(text)) return false;
  for (const char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !isDigit(c) && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

// Stops at the first bad entry with the reason in *why; *out then holds the entries before it. An
// empty value is valid and gives no labels.
bool parseSocketLabels(const std::string& value, SocketLabels* out, std::string* why) {
  out->clear();
  std::istringstream words(value);
  std::string word;
  while (words >> word) {
    const size_t eq = word.find('=');
    // Without '=' the whole word becomes the port and the label stays empty, which
    // validSocketLabel refuses.
    const SocketLabel entry{word.substr(0, eq), eq == std::string::npos ? "" : word.substr(eq + 1)};
    if (!validPortPath(entry.port)) {
      *why = "socket " + word + ": '" + entry.port + "' is no USB port path (such as 1-3.2=1)";
      return false;
    }
    if (!validSocketLabel(entry.label)) {
      *why = "socket " + word + ": '" + entry.label +
             "' is no socket label (1 to 16 letters, digits, '-', '_' and '.', not a port path)";
      return false;
    }
    // An empty result can mean "not found" because each stored port and label has passed its check
    // and so is not empty.
    if (!labelOfPort(*out, entry.port).empty()) {
      *why = "socket " + word + ": port " + entry.port + " is labelled twice";
      return false;
    }
    if (!portOfLabel(*out, entry.label).empty()) {
      *why = "socket " + word + ": label " + entry.label + " is also port " + portOfLabel(*out, entry.label) + "'s";
      return false;
    }
    out->push_back(entry);
  }
  return true;
}

// Keeps the list's order, so parsing the text again gives the same list.
std::string socketLabelsText(const SocketLabels& labels) {
  std::string text;
  for (const SocketLabel& entry : labels) text += (text.empty() ? "" : " ") + entry.port + "=" + entry.label;
  return text;
}

// On a repeated port the later entry would win; lists from parseSocketLabels have none.
std::map<std::string, std::string> labelsByPort(const SocketLabels& labels) {
  std::map<std::string, std::string> byPort;
  for (const SocketLabel& entry : labels) byPort[entry.port] = entry.label;
  return byPort;
}

std::string labelOfPort(const SocketLabels& labels, const std::string& port) {
  for (const SocketLabel& entry : labels)
    if (entry.port == port) return entry.label;
  return {};
}

std::string portOfLabel(const SocketLabels& labels, const std::string& label) {
  for (const SocketLabel& entry : labels)
    if (entry.label == label) return entry.port;
  return {};
}

// The labels should already satisfy parseSocketLabels, because readStationSettings rejects the
// whole file over one bad entry. An empty list leaves the key with an empty value, which reads
// back as no labels.
bool writeSocketLabels(const std::string& path, const SocketLabels& labels, std::string* error) {
  std::string current;
  readTextFile(path, &current);  // none yet: a new file
  return writeTextFile(path, withSetting(current, "sockets", socketLabelsText(labels)), error);
}

}  // namespace station
