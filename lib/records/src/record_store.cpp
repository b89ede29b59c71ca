/*
 * Keeps runs, devices and serial counters in an SQL database, PostgreSQL or SQLite by the URL,
 * through one SqlConnection. Each save is one transaction, and saving a run or device whose id is
 * there already leaves the stored row as it is, so callers may repeat a save. What the report
 * needs to know of a unit's earlier records is worked out as a device is saved. A store can also
 * send the records marked unsent in it to another store, clearing each mark once the record has
 * arrived.
 */
#include "records/record_store.h"

#include "sql_connection.h"

namespace records {
namespace {

// saveDevice binds its values and readDevice reads its cells in this order: a column added or
// moved here must change in both, and in the $ numbers of the INSERT.
constexpr const char* kDeviceColumns =
    "id, run_id, station, display_name, device_path, usb_port, chip_model, chip_interface, ic_id, track_id, "
    "efuse_uuid, fw_before, fw_after, serial, pass, failed_step, reason, started_ms, ended_ms, attempt";

// The same holds for saveRun and readRun.
constexpr const char* kRunColumns =
    "id, station, operator, started_ms, ended_ms, steps, mode, preload_folder, preload_files, preload_bytes";

// An empty cell, as libpq gives for NULL, counts as 0; other text that is not a number makes stoll
// throw.
int64_t number(const std::string& text) { return text.empty() ? 0 : std::stoll(text); }

// The reason without the device's path, so that one cause on many devices
// counts as one.
std::string failureOf(const DeviceRecord& d) {
  std::string text = d.reason;
  // An empty path would be found at position 0 again and again, and the loop below would not end.
  // With the path /dev/sdb, "/dev/sdb: write failed" becomes "DEVICE: write failed".
  if (d.devicePath.empty()) return text;
  for (size_t at; (at = text.find(d.devicePath)) != std::string::npos;) text.replace(at, d.devicePath.size(), "DEVICE");
  return text;
}

void readDevice(const SqlRow& r, DeviceRecord* d) {
  d->id = r[0], d->runId = r[1], d->station = r[2], d->displayName = r[3], d->devicePath = r[4], d->usbPort = r[5];
  d->chipModel = r[6], d->chipInterface = r[7], d->icId = r[8], d->trackId = r[9], d->efuseUuid = r[10];
  d->fwBefore = r[11], d->fwAfter = r[12], d->serial = r[13], d->pass = r[14] == "1", d->failedStep = r[15];
  d->reason = r[16], d->startedMs = number(r[17]), d->endedMs = number(r[18]), d->attempt = static_cast<int>(number(r[19]));
}

void readRun(const SqlRow& r, RunRecord* run) {
  run->id = r[0], run->station = r[1], run->operatorAccount = r[2], run->startedMs = number(r[3]);
  run->endedMs = number(r[4]), run->steps = r[5], run->mode = r[6], run->preloadFolder = r[7];
  run->preloadFiles = number(r[8]), run->preloadBytes = number(r[9]);
}

}  // namespace

// The prefixes keep the kinds apart: IC id 7 and serial 7 are two units. A record with none of the
// three is a unit of its own, so saveDevice gives it attempt 1.
std::string unitKey(const DeviceRecord& d) {
  if (!d.icId.empty()) return "ic:" + d.icId;
  if (!d.trackId.empty()) return "track:" + d.trackId;
  if (!d.serial.empty()) return "serial:" + d.serial;
  return "record:" + d.id;
}

RecordStore::RecordStore(std::unique_ptr<SqlConnection> connection, bool postgres)
    : db_(std::move(connection)), postgres_(postgres) {}

RecordStore::~RecordStore() = default;

// *failure tells a database that may come back (Unreachable) from a wrong setting (BadInput);
// failure may be null. A URL of no known form is BadInput, and is left out of the message when it
// holds an @.
std::unique_ptr<RecordStore> RecordStore::open(const std::string& url, std::string* error, OpenFailure* failure) {
  OpenFailure ignored;
  if (!failure) failure = &ignored;
  std::unique_ptr<SqlConnection> connection;
  bool postgres = false;
  if (url.rfind("postgresql:", 0) == 0 || url.rfind("postgres:", 0) == 0) {
    postgres = true;
    connection = openPostgres(url, error, failure);
  } else if (url.rfind("sqlite:", 0) == 0) {
    connection = openSqlite(url.substr(7), error, failure);
  } else if (url.rfind("/", 0) == 0) {  // a file's absolute path
    connection = openSqlite(url, error, failure);
  } else {
    *failure = OpenFailure::BadInput;
    *error = "records database " + std::string(url.find('@') == std::string::npos ? url : "(given)") +
             ": not a database URL (postgresql://... or sqlite:PATH)";
  }
  if (!connection) return nullptr;
  std::unique_ptr<RecordStore> store(new RecordStore(std::move(connection), postgres));
  // migrate must succeed before anyone gets the store; a connection lost on the way counts as
  // Unreachable, any other failure as BadInput.
  if (!store->migrate(error)) {
    *failure = store->lost() ? OpenFailure::Unreachable : OpenFailure::BadInput;
    return nullptr;
  }
  *failure = OpenFailure::None;
  return store;
}

const std::string& RecordStore::name() const { return db_->name(); }

bool RecordStore::lost() const { return db_->lost(); }

bool RecordStore::failed(std::string* error, const std::string& what) {
  *error = "records database " + db_->name() + ": " + what;
  return false;
}

bool RecordStore::saveRun(const RunRecord& run, std::string* error) {
  std::string why;
  bool ok = db_->begin(&why) &&
            db_->exec(std::string("INSERT INTO runs (") + kRunColumns +
                          ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) ON CONFLICT (id) DO NOTHING",
                      {run.id, run.station, run.operatorAccount, run.startedMs, run.endedMs, run.steps, run.mode,
                       run.preloadFolder, run.preloadFiles, run.preloadBytes},
                      &why);
  for (size_t i = 0; ok && i < run.inputs.size(); ++i) {
    const InputFile& f = run.inputs[i];
    // One input per role and run: a second one with the same role is not stored.
    ok = db_->exec("INSERT INTO run_inputs (run_id, role, path, sha256) VALUES ($1, $2, $3, $4) "
                   "ON CONFLICT (run_id, role) DO NOTHING",
                   {run.id, f.role, f.path, f.sha256}, &why);
  }
  if (ok && db_->commit(&why)) return true;
  db_->rollback();
  return failed(error, "run " + run.id + " not recorded: " + why);
}

// Only an end of 0 is overwritten, so the first end stands. An id that matches no run changes
// nothing and still gives true.
bool RecordStore::finishRun(const std::string& runId, int64_t endedMs, std::string* error) {
  std::string why;
  if (db_->exec("UPDATE runs SET ended_ms = $2 WHERE id = $1 AND ended_ms = 0", {runId, endedMs}, &why)) return true;
  return failed(error, "end of run " + runId + " not recorded: " + why);
}

// Gives the record its attempt and stores it with its steps and its share of the hourly figures,
// all in one transaction, so that report() finds the same counts in both.
bool RecordStore::saveDevice(DeviceRecord* d, std::string* error) {
  std::string why;
  std::vector<SqlRow> rows;
  const std::string unit = unitKey(*d);
  bool ok = db_->begin(&why) &&
            db_->exec("SELECT 1 FROM devices WHERE id = $1", {d->id}, &rows, &why);
  if (ok && !rows.empty()) {  // sent before: kept as it is
    db_->rollback();
    return true;
  }
  rows.clear();
  // What the report counts per record, so that it never has to look
  // across a unit's records: the attempt, and whether this is its first PASS.
  ok = ok && db_->exec("SELECT COUNT(*), COALESCE(SUM(pass), 0) FROM devices WHERE unit = $1", {unit}, &rows, &why);
  if (ok) d->attempt = static_cast<int>(number(rows.at(0).at(0))) + 1;
  // Of a unit's fail, pass, pass (attempts 1 to 3) only the second record is a first pass, so the
  // report counts the unit as passed once.
  const bool firstPass = ok && d->pass && number(rows.at(0).at(1)) == 0;
  ok = ok && db_->exec(std::string("INSERT INTO devices (") + kDeviceColumns +
                           ", failure, unit, first_pass) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, "
                           "$14, $15, $16, $17, $18, $19, $20, $21, $22, $23)",
                       {d->id, d->runId, d->station, d->displayName, d->devicePath, d->usbPort, d->chipModel,
                        d->chipInterface, d->icId, d->trackId, d->efuseUuid, d->fwBefore, d->fwAfter, d->serial,
                        d->pass ? 1 : 0, d->failedStep, d->reason, d->startedMs, d->endedMs, d->attempt, failureOf(*d),
                        unit, firstPass ? 1 : 0},
                       &why) &&
       addToReportHours(*d, firstPass, failureOf(*d), &why);
  for (size_t i = 0; ok && i < d->steps.size(); ++i) {
    const StepRecord& s = d->steps[i];
    ok = db_->exec("INSERT INTO device_steps (device_id, step, ok, ms, bytes) VALUES ($1, $2, $3, $4, $5)",
                   {d->id, s.step, s.ok ? 1 : 0, s.ms, s.bytes}, &why);
  }
  if (ok && db_->commit(&why)) return true;
  db_->rollback();
  return failed(error, "device " + (d->devicePath.empty() ? d->id : d->devicePath) + " not recorded: " + why);
}

bool RecordStore::drawSerial(const std::string& rangeKey, int64_t first, int64_t* value, std::string* error) {
  std::string why;
  std::vector<SqlRow> rows;
  // The INSERT creates the counter only when the range is new; the UPDATE then takes a number and
  // moves on in one statement, its lock holding off other writers until the commit. With first =
  // 100 the first draw gives 100 and leaves 101 stored; from then on first no longer matters.
  const bool ok =
      db_->begin(&why) &&
      db_->exec("INSERT INTO serial_counters (range_key, next_value) VALUES ($1, $2) ON CONFLICT (range_key) DO NOTHING",
                {rangeKey, first}, &why) &&
      db_->exec("UPDATE serial_counters SET next_value = next_value + 1 WHERE range_key = $1 RETURNING next_value - 1",
                {rangeKey}, &rows, &why) &&
      !rows.empty() && db_->commit(&why);
  if (ok) {
    *value = number(rows[0][0]);
    return true;
  }
  db_->rollback();
  return failed(error, "no serial number drawn for " + rangeKey + ": " + (why.empty() ? "no counter" : why));
}

bool RecordStore::loadRun(const std::string& id, RunRecord* run, std::string* error) {
  std::string why;
  std::vector<SqlRow> rows, inputs;
  if (!db_->exec(std::string("SELECT ") + kRunColumns + " FROM runs WHERE id = $1", {id}, &rows, &why) ||
      !db_->exec("SELECT role, path, sha256 FROM run_inputs WHERE run_id = $1 ORDER BY role", {id}, &inputs, &why)) {
    return failed(error, why);
  }
  if (rows.empty()) return failed(error, "run " + id + " not found");
  readRun(rows[0], run);
  run->inputs.clear();
  for (const SqlRow& r : inputs) run->inputs.push_back({r[0], r[1], r[2]});
  return true;
}

bool RecordStore::loadDevice(const std::string& id, DeviceRecord* d, std::string* error) {
  std::string why;
  std::vector<SqlRow> rows, steps;
  if (!db_->exec(std::string("SELECT ") + kDeviceColumns + " FROM devices WHERE id = $1", {id}, &rows, &why) ||
      !db_->exec("SELECT step, ok, ms, bytes FROM device_steps WHERE device_id = $1", {id}, &steps, &why)) {
    return failed(error, why);
  }
  if (rows.empty()) return failed(error, "device record " + id + " not found");
  readDevice(rows[0], d);
  d->steps.clear();
  for (const SqlRow& r : steps) d->steps.push_back({r[0], r[1] == "1", number(r[2]), number(r[3])});
  return true;
}

// unit is a bare id as stored, without unitKey's prefix, and any of four ids may match. The oldest
// end comes first; on a failure midway *out holds the entries loaded so far.
bool RecordStore::history(const std::string& unit, std::vector<std::pair<RunRecord, DeviceRecord>>* out,
                          std::string* error) {
  std::string why;
  std::vector<SqlRow> ids;
  if (!db_->exec("SELECT id FROM devices WHERE serial = $1 OR ic_id = $1 OR track_id = $1 OR efuse_uuid = $1 "
                 "ORDER BY ended_ms, started_ms, id",
                 {unit}, &ids, &why)) {
    return failed(error, why);
  }
  out->clear();
  for (const SqlRow& r : ids) {
    std::pair<RunRecord, DeviceRecord> entry;
    if (!loadDevice(r[0], &entry.second, error) || !loadRun(entry.second.runId, &entry.first, error)) return false;
    out->push_back(std::move(entry));
  }
  return true;
}

// Marking twice leaves one mark. sendUnsent joins devices, so a mark without its record is passed
// over.
bool RecordStore::markUnsent(const std::string& deviceId, std::string* error) {
  std::string why;
  if (db_->exec("INSERT INTO unsent (device_id) VALUES ($1) ON CONFLICT (device_id) DO NOTHING", {deviceId}, &why)) {
    return true;
  }
  return failed(error, why);
}

bool RecordStore::sendUnsent(RecordStore& target, int* sent, std::string* error) {
  *sent = 0;
  std::string why;
  std::vector<SqlRow> ids;
  // Oldest first, because the target numbers a unit's attempts in the order they arrive: a record
  // with attempt 1 here becomes attempt 3 where two are held already.
  if (!db_->exec("SELECT u.device_id FROM unsent u JOIN devices d ON d.id = u.device_id ORDER BY d.ended_ms",
                 {}, &ids, &why)) {
    return failed(error, why);
  }
  for (const SqlRow& r : ids) {
    RunRecord run;
    DeviceRecord device;
    // The run is loaded too, since the target may lack it; where it is there without an end,
    // saveRun changes nothing and finishRun supplies the end.
    if (!loadDevice(r[0], &device, error) || !loadRun(device.runId, &run, error)) return false;
    // The run may have been recorded there before the line went down.
    if (!target.saveRun(run, error) || (run.endedMs && !target.finishRun(run.id, run.endedMs, error)) ||
        !target.saveDevice(&device, error)) {
      return false;
    }
    // The mark goes only after the target has committed. If this DELETE fails, the next call sends
    // the record again and the target keeps the one it has.
    if (!db_->exec("DELETE FROM unsent WHERE device_id = $1", {r[0]}, &why)) return failed(error, why);
    ++*sent;
  }
  return true;
}

}  // namespace records
