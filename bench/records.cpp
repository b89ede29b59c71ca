// The report over a shift's worth of records and more: 1,000,000 device
// records in the station's SQLite file (first-pass and final yield, top
// failures; in total and per hour and per station). The records are
// written in one transaction straight through SQLite, as the store lays
// them out, so the set-up takes seconds, not hours.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "records/record_store.h"

namespace {

constexpr int kDevices = 1000000;
constexpr int64_t kT0 = 1800000000000;

std::string fillDatabase() {
  static std::string url;
  if (!url.empty()) return url;
  std::string dir = (std::filesystem::temp_directory_path() / "batchline-bench-records-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return {};
  const std::string path = dir + "/records.sqlite";
  std::string error;
  { auto store = records::RecordStore::open("sqlite:" + path, &error); }  // the schema
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_exec(db,
               "INSERT INTO runs VALUES ('run', 'A', 'op', 0, 0, 'fw,pg', 'parallel', '', 0, 0)", nullptr, nullptr,
               nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO devices VALUES (?1, 'run', ?2, 'Bridge', '/dev/sdb', '1-2', 'KX5530B', 'PCIe', ?3, "
                     "'', '', '1.0.0', ?4, ?5, ?6, ?7, ?8, ?8, ?9, ?10, ?11, ?12, ?13)",
                     -1, &insert, nullptr);
  for (int i = 0; i < kDevices; ++i) {
    // One unit in ten fails first and passes on its second attempt.
    const int unit = i / 11 * 10 + (i % 11 < 10 ? i % 11 : 9);
    const bool retry = i % 11 == 10;
    const bool pass = !(i % 11 == 9);
    const std::string id = "d" + std::to_string(i);
    const std::string ic = "0x" + std::to_string(unit);
    const int64_t ended = kT0 + int64_t(i) * 3600;  // a thousand an hour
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
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  url = "sqlite:" + path;
  return url;
}

void reportOverAMillionRecords(benchmark::State& state, const char* by) {
  const std::string url = fillDatabase();
  std::string error;
  auto store = records::RecordStore::open(url, &error);
  if (!store) {
    state.SkipWithError(error.c_str());
    return;
  }
  records::Report report;
  for (auto _ : state) {
    if (!store->report({0, 0, "", by}, &report, &error)) state.SkipWithError(error.c_str());
  }
  state.counters["devices"] = double(report.total.devices);
  state.counters["first_pass_yield"] = report.total.firstPassYield();
  state.counters["final_yield"] = report.total.finalYield();
  state.counters["groups"] = double(report.groups.size());
}

BENCHMARK_CAPTURE(reportOverAMillionRecords, total, "")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reportOverAMillionRecords, by_hour, "hour")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(reportOverAMillionRecords, by_station, "station")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
