// Reads a station's production CSV logs (csv_log/, one file per device:
// a header line and one line of values) into the record store, so that
// the history before recording began is not lost. A file holds the date,
// product, serial, firmware versions and one Pass/Fail per step: the
// record carries those and nothing more.
#pragma once

#include <string>
#include <vector>

#include "records/record_store.h"

namespace records {

struct CsvImportResult {
  int imported = 0;
  int alreadyThere = 0;              // imported before (same file content)
  std::vector<std::string> skipped;  // "FILE line N: why", one per malformed file
};

// Imports every *.csv of `folder` for station `station`. False with
// *error only when the folder cannot be read or the store refuses.
bool importCsvLog(const std::string& folder, const std::string& station, RecordStore& store,
                  CsvImportResult* result, std::string* error);

}  // namespace records
