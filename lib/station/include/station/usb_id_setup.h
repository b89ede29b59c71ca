// `station set-usb-ids`: the ids go into the settings file and into the
// udev rule made from them; udev reloads its rules and applies them to the
// nodes of the devices concerned (the new ids' and the old ones').
#pragma once

#include <string>
#include <vector>

#include "station/station_paths.h"

namespace station {

// `ids` are already chosen (chooseUsbIds). Only the settings file's
// usb-ids line and the rule file are written, each replaced atomically;
// nothing else in /etc/udev/rules.d is touched. *done lists what was done,
// one line each. False with a one-line *error at the first step that
// fails (a failed udev reload leaves the files written).
bool applyUsbIds(const StationPaths& paths, const std::vector<std::string>& ids, std::vector<std::string>* done,
                 std::string* error);

}  // namespace station
