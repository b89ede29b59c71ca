// What a production run records, shared by its workers (one lock, one
// connection per database). The run's records go to the configured
// database; when that is a line's server that has gone away, they go to
// the station's own SQLite file, marked to be sent on (`records sync`, or
// the next run that finds the server again). Recording never decides a
// device's result: each call gives a warning text, or empty.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "records/record_store.h"
#include "records/records.h"

namespace records {

class RunRecorder {
 public:
  // `url`: the records database; `localUrl`: the station's own SQLite
  // file (the same as `url` when that is the station's). Null with one
  // line in *error when the run must not start (a wrong setting or file);
  // a line server that does not answer gives a recorder on the local file
  // and a *warning.
  static std::shared_ptr<RunRecorder> open(const std::string& url, const std::string& localUrl, std::string* error,
                                           std::string* warning);

  // The database records go to now.
  std::string name();
  std::string startRun(const RunRecord& run);
  std::string recordDevice(DeviceRecord device);
  std::string finishRun(int64_t endedMs);
  // The next serial of a range from the records database (never from the
  // station's fallback file: a number drawn there could be drawn again on
  // another station). False with *error naming the database.
  bool drawSerial(const std::string& rangeKey, int64_t first, int64_t* value, std::string* error);
  const std::string& runId() const { return run_.id; }

 private:
  RunRecorder(std::unique_ptr<RecordStore> primary, std::string localUrl);
  // The local store, opened on first use; null with *warning set.
  RecordStore* local(std::string* warning);

  std::mutex mutex_;
  std::unique_ptr<RecordStore> primary_;
  std::unique_ptr<RecordStore> local_;
  std::string localUrl_;
  bool down_ = false;  // the primary is a server that has gone away
  bool runInLocal_ = false;
  std::string unreachable_;  // why the primary did not open
  RunRecord run_;
};

// The station's own records file, in the working folder.
constexpr const char* kLocalRecords = "sqlite:batchline-records.sqlite";

// Where a station's records go: `option` (--records), else `setting` (the
// station's records-database), else kLocalRecords.
struct RecordsTarget {
  std::string url;       // where records go
  std::string localUrl;  // the station's own file (== url for SQLite)
  bool chosen = false;   // named by the option or the setting
};
RecordsTarget recordsTarget(const std::string& option, const std::string& setting);

// The recorder for a run. Null with *error when the run must not start: a
// database that was chosen (or is `required`, for serial numbers) cannot
// be used. Null with only *warning when the default file cannot be used:
// the run goes on unrecorded.
std::shared_ptr<RunRecorder> openForRun(const RecordsTarget& target, bool required, std::string* error,
                                        std::string* warning);

// The station's name for its records: `setting`, else the host name.
std::string stationName(const std::string& setting);

// Sends what `localUrl` holds for the line database `url`. *sent counts
// the device records sent. False with one line when either cannot be used.
bool syncRecords(const std::string& url, const std::string& localUrl, int* sent, std::string* error);

}  // namespace records
