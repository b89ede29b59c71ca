// The schema, one migration per version: a database is brought up to
// kSchemaVersion on open, in one transaction; one written by a later
// version is refused and left as it is.
#include <string>
#include <vector>

#include "records/record_store.h"
#include "sql_connection.h"

namespace records {
namespace {

// A group's figures from its records, `pass` saying what counts as passed:
// devices, passed, first attempts, first attempts passed, units passed at
// last, first start and last end.
std::string reportSums(const std::string& pass) {
  return "COUNT(*), SUM(" + pass + "), SUM(CASE WHEN attempt = 1 THEN 1 ELSE 0 END), SUM(CASE WHEN attempt = 1 THEN " +
         pass + " ELSE 0 END), SUM(CASE WHEN first_pass = 1 THEN " + pass +
         " ELSE 0 END), MIN(started_ms), MAX(ended_ms)";
}

// migrations[i] takes a database from version i to i + 1. Statements every
// engine takes (SQLite and PostgreSQL).
const std::vector<std::vector<std::string>> kMigrations = {
    {
        "CREATE TABLE runs (id TEXT PRIMARY KEY, station TEXT NOT NULL, operator TEXT NOT NULL, "
        "started_ms BIGINT NOT NULL, ended_ms BIGINT NOT NULL, steps TEXT NOT NULL, mode TEXT NOT NULL, "
        "preload_folder TEXT NOT NULL, preload_files BIGINT NOT NULL, preload_bytes BIGINT NOT NULL)",
        "CREATE TABLE run_inputs (run_id TEXT NOT NULL, role TEXT NOT NULL, path TEXT NOT NULL, "
        "sha256 TEXT NOT NULL, PRIMARY KEY (run_id, role))",
        "CREATE TABLE devices (id TEXT PRIMARY KEY, run_id TEXT NOT NULL, station TEXT NOT NULL, "
        "display_name TEXT NOT NULL, device_path TEXT NOT NULL, usb_port TEXT NOT NULL, chip_model TEXT NOT NULL, "
        "chip_interface TEXT NOT NULL, ic_id TEXT NOT NULL, track_id TEXT NOT NULL, efuse_uuid TEXT NOT NULL, "
        "fw_before TEXT NOT NULL, fw_after TEXT NOT NULL, serial TEXT NOT NULL, pass INTEGER NOT NULL, "
        "failed_step TEXT NOT NULL, reason TEXT NOT NULL, failure TEXT NOT NULL, started_ms BIGINT NOT NULL, "
        "ended_ms BIGINT NOT NULL, unit TEXT NOT NULL, attempt INTEGER NOT NULL, first_pass INTEGER NOT NULL)",
        "CREATE INDEX devices_ended ON devices (ended_ms)",
        "CREATE INDEX devices_unit ON devices (unit)",
        "CREATE INDEX devices_serial ON devices (serial)",
        "CREATE INDEX devices_ic ON devices (ic_id)",
        "CREATE INDEX devices_track ON devices (track_id)",
        "CREATE INDEX devices_uuid ON devices (efuse_uuid)",
        "CREATE TABLE device_steps (device_id TEXT NOT NULL, step TEXT NOT NULL, ok INTEGER NOT NULL, "
        "ms BIGINT NOT NULL, bytes BIGINT NOT NULL, PRIMARY KEY (device_id, step))",
        "CREATE TABLE serial_counters (range_key TEXT PRIMARY KEY, next_value BIGINT NOT NULL)",
        "CREATE TABLE unsent (device_id TEXT PRIMARY KEY)",
    },
    // The report's figures per hour, kept as each device is saved, so that
    // a report reads one row per hour and group instead of every record.
    // Kind '' counts devices per hour and station (total, by station, by
    // hour); 'firmware' and 'model' per firmware after and chip model;
    // 'step' counts step rows, a step's pass being its own. The hour is
    // ended_ms / 3600000, as the report groups.
    {
        "CREATE TABLE report_hours (kind TEXT NOT NULL, ended_hour BIGINT NOT NULL, station TEXT NOT NULL, "
        "group_key TEXT NOT NULL, devices BIGINT NOT NULL, passed BIGINT NOT NULL, first_attempts BIGINT NOT NULL, "
        "first_passed BIGINT NOT NULL, units_passed BIGINT NOT NULL, first_ms BIGINT NOT NULL, "
        "last_ms BIGINT NOT NULL, PRIMARY KEY (kind, ended_hour, station, group_key))",
        "CREATE TABLE report_failures (ended_hour BIGINT NOT NULL, station TEXT NOT NULL, failed_step TEXT NOT NULL, "
        "failure TEXT NOT NULL, devices BIGINT NOT NULL, PRIMARY KEY (ended_hour, station, failed_step, failure))",
        // The records a database holds already.
        "INSERT INTO report_hours SELECT '', ended_ms / 3600000, station, '', " + reportSums("pass") +
            " FROM devices GROUP BY 2, 3",
        "INSERT INTO report_hours SELECT 'firmware', ended_ms / 3600000, station, fw_after, " + reportSums("pass") +
            " FROM devices GROUP BY 2, 3, 4",
        "INSERT INTO report_hours SELECT 'model', ended_ms / 3600000, station, chip_model, " + reportSums("pass") +
            " FROM devices GROUP BY 2, 3, 4",
        "INSERT INTO report_hours SELECT 'step', ended_ms / 3600000, station, s.step, " + reportSums("s.ok") +
            " FROM device_steps s JOIN devices d ON d.id = s.device_id GROUP BY 2, 3, 4",
        "INSERT INTO report_failures SELECT ended_ms / 3600000, station, failed_step, failure, COUNT(*) FROM devices "
        "WHERE pass = 0 GROUP BY 1, 2, 3, 4",
    },
};

}  // namespace

bool RecordStore::migrate(std::string* error) {
  std::string why;
  std::vector<SqlRow> rows;
  auto fail = [&] {
    db_->rollback();
    return failed(error, why);
  };
  if (!db_->begin(&why) || !db_->lockSchema(&why)) return fail();
  if (!db_->exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", {}, &why) ||
      !db_->exec("SELECT version FROM schema_version", {}, &rows, &why)) {
    return fail();
  }
  const int version = rows.empty() ? 0 : std::stoi(rows[0][0]);
  if (version > kSchemaVersion) {
    why = "schema version " + std::to_string(version) + " was written by a newer Batchline (this one knows up to " +
          std::to_string(kSchemaVersion) + "); left unchanged";
    return fail();
  }
  for (int v = version; v < kSchemaVersion; ++v) {
    for (const std::string& statement : kMigrations[static_cast<size_t>(v)]) {
      if (!db_->exec(statement, {}, &why)) return fail();
    }
  }
  if (version != kSchemaVersion) {
    const bool ok = rows.empty() ? db_->exec("INSERT INTO schema_version (version) VALUES ($1)", {kSchemaVersion}, &why)
                                 : db_->exec("UPDATE schema_version SET version = $1", {kSchemaVersion}, &why);
    if (!ok) return fail();
  }
  if (!db_->commit(&why)) return fail();
  return true;
}

}  // namespace records
