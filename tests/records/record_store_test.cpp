// The record store on both engines: schema, what a run and its devices
// leave, history, report figures, serial draws and sending on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "record_backend.h"
#include "sample_records.h"

using records::DeviceRecord;
using records::RecordStore;
using records::RunRecord;

namespace {

class RecordStoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  RecordBackend backend{GetParam()};
};

TEST_P(RecordStoreTest, SchemaIsCreatedOnceAndANewerOneIsRefusedUnchanged) {
  { ASSERT_TRUE(backend.open()); }
  { ASSERT_TRUE(backend.open()) << "reopening an up-to-date database"; }
  backend.execRaw("records", "UPDATE schema_version SET version = 99");
  std::string error;
  records::OpenFailure failure;
  EXPECT_FALSE(RecordStore::open(backend.url(), &error, &failure));
  EXPECT_EQ(failure, records::OpenFailure::BadInput);
  EXPECT_NE(error.find("schema version 99"), std::string::npos) << error;
  EXPECT_NE(error.find("newer"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  // Still version 99, tables as they were: the refusal changed nothing.
  backend.execRaw("records", "UPDATE schema_version SET version = " + std::to_string(records::kSchemaVersion));
  EXPECT_TRUE(backend.open());
}

TEST_P(RecordStoreTest, HistoryGivesEveryFieldOfEveryRunOfAUnitOldestFirst) {
  auto store = backend.open();
  ASSERT_TRUE(store);
  std::string error;
  const RunRecord first = sampleRun("Line 3 A", kT0);
  DeviceRecord failed = sampleDevice(first, "AB", false, kT0 + 60000);
  ASSERT_TRUE(store->saveRun(first, &error)) << error;
  ASSERT_TRUE(store->saveDevice(&failed, &error)) << error;
  ASSERT_TRUE(store->finishRun(first.id, kT0 + 70000, &error)) << error;
  const RunRecord second = sampleRun("Line 3 B", kT0 + kHour);
  DeviceRecord passed = sampleDevice(second, "AB", true, kT0 + kHour + 60000);
  ASSERT_TRUE(store->saveRun(second, &error)) << error;
  ASSERT_TRUE(store->saveDevice(&passed, &error)) << error;
  EXPECT_EQ(failed.attempt, 1);
  EXPECT_EQ(passed.attempt, 2);

  for (const std::string& key : {std::string("SNAB"), std::string("0x0000AB"), std::string("uuid-AB"),
                                 std::string("0x1000AB")}) {
    std::vector<std::pair<RunRecord, DeviceRecord>> history;
    ASSERT_TRUE(store->history(key, &history, &error)) << error;
    ASSERT_EQ(history.size(), 2u) << key;
    const RunRecord& run = history[0].first;
    const DeviceRecord& d = history[0].second;
    EXPECT_EQ(run.id, first.id);
    EXPECT_EQ(run.station, "Line 3 A");
    EXPECT_EQ(run.operatorAccount, "op1");
    EXPECT_EQ(run.startedMs, kT0);
    EXPECT_EQ(run.endedMs, kT0 + 70000);
    EXPECT_EQ(run.steps, first.steps);
    EXPECT_EQ(run.mode, "parallel+golden");
    ASSERT_EQ(run.inputs.size(), 5u);
    EXPECT_EQ(run.preloadFolder, "preload");
    EXPECT_EQ(run.preloadFiles, 3);
    EXPECT_EQ(run.preloadBytes, 12345);
    std::set<std::string> roles;
    for (const auto& f : run.inputs) {
      roles.insert(f.role);
      EXPECT_EQ(f.sha256.size(), 64u);
    }
    EXPECT_EQ(roles, (std::set<std::string>{"normal image", "golden image", "cfg", "iso", "disk image"}));
    EXPECT_EQ(d.id, failed.id);
    EXPECT_FALSE(d.pass);
    EXPECT_EQ(d.failedStep, "disk format");
    EXPECT_EQ(d.reason, "/dev/sdAB: Format disk failed. (code: 31)");
    EXPECT_EQ(d.displayName, "Bridge AB");
    EXPECT_EQ(d.usbPort, "1-2.3");
    EXPECT_EQ(d.chipModel, "KX5530B");
    EXPECT_EQ(d.chipInterface, "PCIe");
    EXPECT_EQ(d.fwBefore, "1.0.0");
    EXPECT_EQ(d.startedMs, kT0);
    EXPECT_EQ(d.steps.size(), 4u);
    const DeviceRecord& later = history[1].second;
    EXPECT_TRUE(later.pass);
    EXPECT_EQ(later.fwAfter, "2.1.0");
    EXPECT_EQ(later.steps.size(), 6u);
    EXPECT_EQ(history[1].first.station, "Line 3 B");
  }
}

// Four units: AA passes at once; BB fails, then passes; CC fails twice;
// DD passes at once on the other station, an hour later.
TEST_P(RecordStoreTest, ReportFiguresOnAKnownSetOfRecords) {
  auto store = backend.open();
  ASSERT_TRUE(store);
  std::string error;
  const RunRecord a = sampleRun("A", kT0), b = sampleRun("B", kT0 + kHour);
  ASSERT_TRUE(store->saveRun(a, &error) && store->saveRun(b, &error)) << error;
  struct Row {
    const RunRecord* run;
    const char* ic;
    bool pass;
    int64_t ended;
  };
  const Row rows[] = {{&a, "AA", true, kT0 + 60000},     {&a, "BB", false, kT0 + 120000},
                      {&a, "BB", true, kT0 + 180000},    {&a, "CC", false, kT0 + 240000},
                      {&a, "CC", false, kT0 + 300000},   {&b, "DD", true, kT0 + kHour + 60000}};
  for (const Row& r : rows) {
    DeviceRecord d = sampleDevice(*r.run, r.ic, r.pass, r.ended);
    ASSERT_TRUE(store->saveDevice(&d, &error)) << error;
  }
  records::Report report;
  ASSERT_TRUE(store->report({0, 0, "", "station"}, &report, &error)) << error;
  EXPECT_EQ(report.total.devices, 6);
  EXPECT_EQ(report.total.passed, 3);
  EXPECT_EQ(report.total.failed, 3);
  EXPECT_EQ(report.total.firstAttempts, 4);
  EXPECT_DOUBLE_EQ(report.total.firstPassYield(), 0.5);  // AA, DD of four
  EXPECT_DOUBLE_EQ(report.total.finalYield(), 0.75);     // AA, BB, DD of four
  ASSERT_EQ(report.groups.size(), 2u);
  EXPECT_EQ(report.groups[0].group, "A");
  EXPECT_EQ(report.groups[0].devices, 5);
  EXPECT_EQ(report.groups[1].group, "B");
  EXPECT_EQ(report.groups[1].passed, 1);
  // One cause on three devices adds up as one failure.
  ASSERT_EQ(report.topFailures.size(), 1u);
  EXPECT_EQ(report.topFailures[0].count, 3);
  EXPECT_EQ(report.topFailures[0].step, "disk format");
  EXPECT_EQ(report.topFailures[0].reason, "DEVICE: Format disk failed. (code: 31)");

  ASSERT_TRUE(store->report({0, 0, "", "hour"}, &report, &error)) << error;
  ASSERT_EQ(report.groups.size(), 2u);
  EXPECT_EQ(report.groups[0].devices, 5);
  EXPECT_EQ(report.groups[1].devices, 1);

  ASSERT_TRUE(store->report({0, 0, "", "step"}, &report, &error)) << error;
  std::map<std::string, records::YieldFigures> steps;
  for (const auto& g : report.groups) steps[g.group] = g;
  EXPECT_EQ(steps["format"].devices, 6);
  EXPECT_EQ(steps["format"].failed, 3);
  EXPECT_EQ(steps["fw"].failed, 0);
  EXPECT_EQ(steps["preload"].devices, 3);

  // A window and a station narrow it down.
  ASSERT_TRUE(store->report({kT0 + 100000, kT0 + kHour, "A", ""}, &report, &error)) << error;
  EXPECT_EQ(report.total.devices, 4);
  ASSERT_TRUE(store->report({0, 0, "B", "model"}, &report, &error)) << error;
  EXPECT_EQ(report.total.devices, 1);
  ASSERT_EQ(report.groups.size(), 1u);
  EXPECT_EQ(report.groups[0].group, "KX5530B");
}

// Stations drawing from one range at once, each on its own connection:
// every number once, and no gap.
TEST_P(RecordStoreTest, ConcurrentSerialDrawsAreDistinctAndContiguous) {
  { ASSERT_TRUE(backend.open()); }
  const std::string url = backend.url();
  constexpr int kStations = 4, kDraws = 25;
  std::vector<std::vector<int64_t>> drawn(kStations);
  std::vector<std::string> errors(kStations);
  std::vector<std::thread> threads;
  for (int s = 0; s < kStations; ++s) {
    threads.emplace_back([&, s] {
      auto store = RecordStore::open(url, &errors[s]);
      for (int i = 0; store && i < kDraws; ++i) {
        int64_t value = 0;
        if (!store->drawSerial("KX5530BCG|6|1", 2, &value, &errors[s])) return;
        drawn[s].push_back(value);
      }
    });
  }
  for (auto& t : threads) t.join();
  std::vector<int64_t> all;
  for (int s = 0; s < kStations; ++s) {
    EXPECT_EQ(errors[s], "");
    all.insert(all.end(), drawn[s].begin(), drawn[s].end());
  }
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), size_t(kStations * kDraws));
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], int64_t(i) + 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordStoreTest, ::testing::Values("sqlite", "postgresql"));

}  // namespace
