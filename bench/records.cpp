// The report over a shift's worth of records and more: 1,000,000 device
// records in the station's SQLite file, 3 steps each (first-pass and final
// yield, top failures; in total and per hour, station, step, firmware and
// model, and over a window that cuts hours at both ends). The records are
// written in one transaction straight through SQLite, as version 1 of the
// schema laid them out, and the store's migration adds the hourly figures,
// as on a station's existing file; so the set-up takes seconds, not hours.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "records/record_store.h"

namespace {

constexpr int kDevices = 1000000;
constexpr int64_t kT0 = 1800000000000;  // a whole hour
constexpr int64_t kSpacingMs = 3600;     // a thousand an hour

// The database's folder, removed when the benchmark ends.
struct Scratch {
  std::string dir;
  ~Scratch() {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
};

std::string fillDatabase() {
  static std::string url;
  if (!url.empty()) return url;
  std::string dir = (std::filesystem::temp_directory_path() / "batchline-bench-records-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return {};
  static Scratch scratch;
  scratch.dir = dir;
  const std::string path = dir + "/records.sqlite";
  std::string error;
  { auto store = records::RecordStore::open("sqlite:" + path, &error); }  // the schema
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "INSERT INTO runs VALUES ('run', 'A', 'op', 0, 0, 'fw,pg,format', 'parallel', '', 0, 0)", nullptr,
               nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO devices VALUES (?1, 'run', ?2, 'Bridge', '/dev/sdb', '1-2', 'KX5530B', 'PCIe', ?3, "
                     "'', '', '1.0.0', ?4, ?5, ?6, ?7, ?8, ?8, ?9, ?10, ?11, ?12, ?13)",
                     -1, &insert, nullptr);
  sqlite3_stmt* step = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO device_steps VALUES (?1, ?2, ?3, 1000, 4096)", -1, &step, nullptr);
  for (int i = 0; i < kDevices; ++i) {
    // One unit in ten fails first and passes on its second attempt.
    const int unit = i / 11 * 10 + (i % 11 < 10 ? i % 11 : 9);
    const bool retry = i % 11 == 10;
    const bool pass = !(i % 11 == 9);
    const std::string id = "d" + std::to_string(i);
    const std::string ic = "0x" + std::to_string(unit);
    const int64_t ended = kT0 + int64_t(i) * kSpacingMs;
    sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, i % 8 < 4 ? "A" : "B", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, ic.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, pass ? "2.1.0" : "1.0.0", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, ("SN" + std::to_string(unit)).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 6, pass ? 1 : 0);
    sqlite3_bind_text(insert, 7, pass ? "" : "disk format", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 8, pass ? "" : "DEVICE: Format disk failed. (code: 31)", -1, SQLITE_STATIC);
    sqlite3_bind_int64(insert, 9, ended - 60000);
    sqlite3_bind_int64(insert, 10, ended);
    sqlite3_bind_text(insert, 11, ("ic:" + ic).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 12, retry ? 2 : 1);
    sqlite3_bind_int(insert, 13, pass ? 1 : 0);
    sqlite3_step(insert);
    sqlite3_reset(insert);
    for (const char* name : {"fw", "pg", "format"}) {
      sqlite3_bind_text(step, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(step, 2, name, -1, SQLITE_STATIC);
      sqlite3_bind_int(step, 3, pass || std::string(name) != "format" ? 1 : 0);
      sqlite3_step(step);
      sqlite3_reset(step);
    }
  }
  sqlite3_finalize(insert);
  sqlite3_finalize(step);
  // Back to version 1: what version 2 added are the hourly figures alone.
  sqlite3_exec(db, "DROP TABLE report_hours; DROP TABLE report_failures; UPDATE schema_version SET version = 1",
               nullptr, nullptr, nullptr);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  const auto start = std::chrono::steady_clock::now();
  if (!records::RecordStore::open("sqlite:" + path, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return {};
  }
  const std::chrono::duration<double> migration = std::chrono::steady_clock::now() - start;
  std::fprintf(stderr, "migration of %d device records to schema version %d: %.2f s\n", kDevices,
               records::kSchemaVersion, migration.count());
  url = "sqlite:" + path;
  return url;
}

void reportOverAMillionRecords(benchmark::State& state, records::ReportQuery query) {
  const std::string url = fillDatabase();
  std::string error;
  auto store = records::RecordStore::open(url, &error);
  if (!store) {
    state.SkipWithError(error.empty() ? "no database" : error.c_str());
    return;
  }
  records::Report report;
  for (auto _ : state) {
    if (!store->report(query, &report, &error)) state.SkipWithError(error.c_str());
  }
  state.counters["devices"] = double(report.total.devices);
  state.counters["first_pass_yield"] = report.total.firstPassYield();
  state.counters["final_yield"] = report.total.finalYield();
  state.counters["groups"] = double(report.groups.size());
}

records::ReportQuery by(const char* grouping) { return {0, 0, "", grouping}; }

// All but the first and last half hour: both ends cut an hour.
records::ReportQuery cutWindow() {
  return {kT0 + records::kHourMs / 2, kT0 + kDevices * kSpacingMs - records::kHourMs / 2, "", "hour"};
}

BENCHMARK_CAPTURE(reportOverAMillionRecords, total, by(""))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reportOverAMillionRecords, by_hour, by("hour"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reportOverAMillionRecords, by_station, by("station"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reportOverAMillionRecords, by_step, by("step"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reportOverAMillionRecords, by_firmware, by("firmware"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reportOverAMillionRecords, by_model, by("model"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reportOverAMillionRecords, cut_window_by_hour, cutWindow())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
