// The station's settings, one file the package owns
// (/etc/batchline/station.conf):
//
//   # comments and blank lines are kept when the program rewrites a key
//   name = Line 3, station A
//   usb-ids = 1a2b:5530 1a2b:5531
//   group = batchline
//   records-database =
//   sockets = 1-3.1=1 1-3.2=2
//   serial-source = cfg
//
// A missing file means defaults (no name, no ids, group "batchline").
#pragma once

#include <string>
#include <vector>

#include "station/socket_labels.h"

namespace station {

constexpr const char* kDefaultGroup = "batchline";

struct StationSettings {
  std::string name;                 // shown in the window's title; may be empty
  std::vector<std::string> usbIds;  // normalised "1a2b:5530"; empty: none set
  std::string group = kDefaultGroup;  // the operators' group that the udev rule names
  std::string recordsDatabase;      // where run records go; empty: the station's own file
  SocketLabels sockets;             // the fixture's socket labels by USB port path (socket_labels.h)
  std::string serialSource = "cfg";  // the page's serial counter: the .cfg's, or "records"
};

// Reads `path`. A missing file gives the defaults and true. A line that is
// not "key = value" with a known key and a valid value gives false and a
// one-line *error naming the file and the line.
bool readStationSettings(const std::string& path, StationSettings* out, std::string* error);

// `text` (the file's content, possibly empty) with `key` set to `value`:
// the key's line is replaced in place, or appended; every other line is
// kept as it was.
std::string withSetting(const std::string& text, const std::string& key, const std::string& value);

// The usb-ids value: the ids separated by single spaces.
std::string usbIdsText(const std::vector<std::string>& ids);

// Whether `name` can be a group name the rule names: a lower-case letter
// or '_' first, then lower-case letters, digits, '_' and '-', at most 32.
bool validGroupName(const std::string& name);

}  // namespace station
