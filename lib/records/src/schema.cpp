// The schema, one migration per version: a database is brought up to
// kSchemaVersion on open, in one transaction; one written by a later
// version is refused and left as it is.
#include <string>
#include <vector>

#include "records/record_store.h"
#include "sql_connection.h"

namespace records {
namespace {

// migrations[i] takes a database from version i to i + 1. Statements every
// engine takes (SQLite and PostgreSQL).
const std::vector<std::vector<const char*>> kMigrations = {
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
    for (const char* statement : kMigrations[static_cast<size_t>(v)]) {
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
