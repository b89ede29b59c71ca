// Which bridges a run works on: those its --device options name, or every
// bridge the search found.
#pragma once

#include <string>
#include <vector>

#include "qtbridge/disklist.h"

namespace cli {

enum class RunSelection {
  Ok,
  NotABridge,  // a name is no listed bridge's disk or CD-ROM
  NamedTwice,  // two names reach one bridge: a usage error
};

// Fills *selection with the listed bridges that `wanted` names, in its
// order, or with all of `found` when `wanted` is empty. A name is what
// --device takes (device_names.h) for a disk or CD-ROM of a listed bridge; its
// disk and its CD-ROM name the same bridge, which may be named only once,
// since two workers on one bridge would drive it at the same time. On a
// problem *error says which names.
RunSelection selectRunDevices(Dlist::list& found, const std::vector<std::string>& wanted,
                              Dlist::DLIST_SEL* selection, std::string* error);

}  // namespace cli
