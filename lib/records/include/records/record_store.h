// The record store: runs, devices and serial counters in one database,
// SQLite (the station's own file) or PostgreSQL (a line's server). One
// store is one connection: use it from one thread at a time (RunRecorder
// shares one between a run's workers).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "records/records.h"
#include "records/report.h"

namespace records {

class SqlConnection;

// Why a store did not open: a setting or file that is wrong (the run must
// not start), or a server that did not answer (it may come back).
enum class OpenFailure { None, BadInput, Unreachable };

// The schema this program writes; a database at a later one is refused.
constexpr int kSchemaVersion = 2;

class RecordStore {
 public:
  // `url`: "postgresql://..." (or "postgres://...", or a libpq key=value
  // string starting "postgresql:"), "sqlite:PATH". Applies the schema's
  // migrations. Null with one line in *error naming the database.
  static std::unique_ptr<RecordStore> open(const std::string& url, std::string* error,
                                           OpenFailure* failure = nullptr);
  ~RecordStore();

  // The database as the operator names it (no password).
  const std::string& name() const;
  bool isPostgres() const { return postgres_; }
  // The server went away since the store opened.
  bool lost() const;

  [[nodiscard]] bool saveRun(const RunRecord& run, std::string* error);
  [[nodiscard]] bool finishRun(const std::string& runId, int64_t endedMs, std::string* error);
  // Saves one device (its run saved before); sets device->attempt.
  [[nodiscard]] bool saveDevice(DeviceRecord* device, std::string* error);

  // The next serial number of a range: `first` when the range has no
  // counter yet. One transaction: no two callers ever get the same value.
  [[nodiscard]] bool drawSerial(const std::string& rangeKey, int64_t first, int64_t* value, std::string* error);

  // Every device record of a unit (serial, IC id, eFuse UUID or track id),
  // oldest first, each with its run.
  [[nodiscard]] bool history(const std::string& unit, std::vector<std::pair<RunRecord, DeviceRecord>>* out,
                             std::string* error);
  [[nodiscard]] bool report(const ReportQuery& query, Report* out, std::string* error);

  // Records kept here for another database (the line's, while it was
  // down): marked, listed, and copied across once.
  [[nodiscard]] bool markUnsent(const std::string& deviceId, std::string* error);
  // Copies every unsent record to `target` (runs, devices, steps; a record
  // already there is left as it is) and clears the marks. *sent counts them.
  [[nodiscard]] bool sendUnsent(RecordStore& target, int* sent, std::string* error);

 private:
  RecordStore(std::unique_ptr<SqlConnection> connection, bool postgres);
  bool migrate(std::string* error);
  bool loadRun(const std::string& id, RunRecord* run, std::string* error);
  bool loadDevice(const std::string& id, DeviceRecord* device, std::string* error);
  // Adds a device being saved to the report's hourly figures (inside the
  // transaction that saves it); `failure` as the device's row holds it.
  bool addToReportHours(const DeviceRecord& device, bool firstPass, const std::string& failure, std::string* error);
  // `what`: the database's name and the error, in one line.
  bool failed(std::string* error, const std::string& what);

  std::unique_ptr<SqlConnection> db_;
  bool postgres_ = false;
};

}  // namespace records
