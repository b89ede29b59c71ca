// The station's socket labels: the numbers or names of the fixture's
// sockets, by the USB port path each socket's cable ends at. Kept in the
// station's settings as one line,
//
//   sockets = 1-3.1=1 1-3.2=2 1-3.3=3
//
// each word "<port path>=<label>". A port path is the bus number, '-',
// then the port on each hub down to the device, joined by '.' ("1-3.2");
// a label is 1 to 16 letters, digits, '-', '_' and '.', and never looks
// like a port path, so a name given on the command line is one or the
// other.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace station {

struct SocketLabel {
  std::string port;
  std::string label;
};
using SocketLabels = std::vector<SocketLabel>;

bool validPortPath(const std::string& text);
bool validSocketLabel(const std::string& text);

// Parses the value of the sockets line. False with *why (naming the word)
// for a malformed word, a port labelled twice or a label used twice.
bool parseSocketLabels(const std::string& value, SocketLabels* out, std::string* why);

// The value of the sockets line, in the order given.
std::string socketLabelsText(const SocketLabels& labels);

// Port path to label, for the programs' lookups.
std::map<std::string, std::string> labelsByPort(const SocketLabels& labels);

// The label of `port`, or an empty text.
std::string labelOfPort(const SocketLabels& labels, const std::string& port);
// The port path labelled `label`, or an empty text.
std::string portOfLabel(const SocketLabels& labels, const std::string& label);

// Rewrites the sockets line of the station's settings file `path` (every
// other line kept), atomically. False with a one-line *error naming it.
bool writeSocketLabels(const std::string& path, const SocketLabels& labels, std::string* error);

}  // namespace station
