// What the station's settings mean for every command: the bridges' USB
// ids when --usb-id names none, the socket labels, and the warning for a
// root process.
#pragma once

#include <iosfwd>
#include <string>

#include "command.h"

namespace cli {

// Sets the bridges' USB ids: the --usb-id ids, else the station's; and the
// station's socket labels. The settings are read on the real host, or with
// --station-root given. False, with one line on `err`, when the station's
// settings file cannot be read; with --usb-id given that line is a warning
// and the command goes on without socket labels.
bool applyStationSettings(const GlobalOptions& options, std::ostream& err);

// Where the ids set last came from, for messages: "the --usb-id ids" or
// "the ids in <settings file>".
const std::string& bridgeUsbIdsSource();

// On the real host, as root: one warning line on `err`.
void warnWhenRoot(const GlobalOptions& options, std::ostream& err);

}  // namespace cli
