// Where a command's run records are: --records URL, else the station's
// records-database setting, else the station's own SQLite file in the
// working folder.
#pragma once

#include <iosfwd>
#include <string>

#include "command.h"
#include "records/records.h"
#include "records/run_recorder.h"

namespace cli {

struct RecordsTarget : records::RecordsTarget {
  std::string station;  // the station's name (its host name when unnamed)
  std::string serialSource = "cfg";  // the station's serial-source setting
};

// False, with one line on `err`, when the station's settings cannot be read.
bool recordsTarget(const GlobalOptions& options, RecordsTarget* out, std::ostream& err);

// The run record's station and operator account.
records::RunRecord runBase(const RecordsTarget& target);

}  // namespace cli
