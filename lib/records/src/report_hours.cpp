// The report's hourly figures (tables report_hours and report_failures),
// kept up to date as each device is saved. Rows are always added to in the
// same order (kind, then group), so that stations saving at once on one
// server wait for each other but never deadlock.
#include <algorithm>

#include "records/record_store.h"
#include "sql_connection.h"

namespace records {

bool RecordStore::addToReportHours(const DeviceRecord& d, bool firstPass, const std::string& failure,
                                   std::string* error) {
  const int64_t hour = hourOf(d.endedMs);
  const bool first = d.attempt == 1;
  auto add = [&](const char* kind, const std::string& key, bool pass) {
    return db_->exec(
        "INSERT INTO report_hours (kind, ended_hour, station, group_key, devices, passed, first_attempts, "
        "first_passed, units_passed, first_ms, last_ms) VALUES ($1, $2, $3, $4, 1, $5, $6, $7, $8, $9, $10) "
        "ON CONFLICT (kind, ended_hour, station, group_key) DO UPDATE SET devices = report_hours.devices + 1, "
        "passed = report_hours.passed + excluded.passed, "
        "first_attempts = report_hours.first_attempts + excluded.first_attempts, "
        "first_passed = report_hours.first_passed + excluded.first_passed, "
        "units_passed = report_hours.units_passed + excluded.units_passed, "
        "first_ms = CASE WHEN excluded.first_ms < report_hours.first_ms THEN excluded.first_ms "
        "ELSE report_hours.first_ms END, "
        "last_ms = CASE WHEN excluded.last_ms > report_hours.last_ms THEN excluded.last_ms "
        "ELSE report_hours.last_ms END",
        {kind, hour, d.station, key, pass ? 1 : 0, first ? 1 : 0, first && pass ? 1 : 0, firstPass && pass ? 1 : 0,
         d.startedMs, d.endedMs},
        error);
  };
  if (!add("", "", d.pass) || !add("firmware", d.fwAfter, d.pass) || !add("model", d.chipModel, d.pass)) return false;
  std::vector<StepRecord> steps = d.steps;
  std::sort(steps.begin(), steps.end(), [](const StepRecord& a, const StepRecord& b) { return a.step < b.step; });
  for (const StepRecord& s : steps) {
    if (!add("step", s.step, s.ok)) return false;
  }
  return d.pass || db_->exec("INSERT INTO report_failures (ended_hour, station, failed_step, failure, devices) "
                             "VALUES ($1, $2, $3, $4, 1) ON CONFLICT (ended_hour, station, failed_step, failure) "
                             "DO UPDATE SET devices = report_failures.devices + 1",
                             {hour, d.station, d.failedStep, failure}, error);
}

}  // namespace records
