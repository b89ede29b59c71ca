// The report's figures over a known set of records, on both engines, for
// every grouping and windows that hold whole hours, cut hours or lie
// within one: as the store keeps them while devices are saved, and as a
// database of schema version 1 gets them when version 2 opens it. The
// expected figures are counted here from the records themselves.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "record_backend.h"
#include "sample_records.h"

using records::DeviceRecord;
using records::Report;
using records::ReportQuery;
using records::YieldFigures;

namespace {

// 24 records over six hours, a quarter-hour apart (every fourth ending on
// the hour), on two stations; nine units, some tried twice or thrice; two
// causes of failure, two models, three firmware versions.
std::vector<DeviceRecord> knownRecords() {
  const records::RunRecord runA = sampleRun("A", kT0), runB = sampleRun("B", kT0);
  std::vector<DeviceRecord> out;
  for (int i = 0; i < 24; ++i) {
    const bool pass = i * 7 % 5 != 0;
    DeviceRecord d = sampleDevice(i % 3 == 0 ? runB : runA, "U" + std::to_string(i % 9), pass, kT0 + i * kHour / 4);
    if (i % 6 == 5) d.chipModel = "KX5530C";
    if (pass && i % 4 == 3) d.fwAfter = "2.2.0";
    if (!pass && i % 2 == 1) {
      d.failedStep = "firmware";
      d.reason = d.devicePath + ": firmware write failed";
      d.steps = {{"fw", false, 1000, 0}};
    }
    out.push_back(d);
  }
  return out;
}

std::string hourLabel(int64_t endedMs) {
  const time_t seconds = static_cast<time_t>(endedMs / kHour * 3600);
  struct tm utc;
  gmtime_r(&seconds, &utc);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:00Z", &utc);
  return text;
}

void count(YieldFigures* f, const DeviceRecord& d, bool pass, bool firstAttempt, bool firstPass) {
  f->firstMs = f->devices == 0 ? d.startedMs : std::min(f->firstMs, d.startedMs);
  f->lastMs = std::max(f->lastMs, d.endedMs);
  ++f->devices;
  (pass ? f->passed : f->failed)++;
  f->firstAttempts += firstAttempt, f->units += firstAttempt;
  f->firstPassed += firstAttempt && pass;
  f->unitsPassed += firstPass && pass;
}

// The report `query` should give over `saved` (in the order saved).
Report expectedReport(const std::vector<DeviceRecord>& saved, const ReportQuery& query) {
  Report out;
  std::map<std::string, YieldFigures> groups;
  std::map<std::pair<std::string, std::string>, int64_t> failures;
  std::map<std::string, int> tries, passes;
  for (const DeviceRecord& d : saved) {
    const bool firstAttempt = ++tries[d.icId] == 1;
    const bool firstPass = d.pass && passes[d.icId]++ == 0;
    if ((query.sinceMs && d.endedMs < query.sinceMs) || (query.untilMs && d.endedMs >= query.untilMs) ||
        (!query.station.empty() && d.station != query.station)) {
      continue;
    }
    count(&out.total, d, d.pass, firstAttempt, firstPass);
    if (!d.pass) ++failures[{d.failedStep, "DEVICE" + d.reason.substr(d.devicePath.size())}];
    if (query.by == "step") {
      for (const records::StepRecord& s : d.steps) count(&groups[s.step], d, s.ok, firstAttempt, firstPass);
      continue;
    }
    const std::string key = query.by == "station"    ? d.station
                            : query.by == "firmware" ? d.fwAfter
                            : query.by == "model"    ? d.chipModel
                            : query.by == "hour"     ? hourLabel(d.endedMs)
                                                     : std::string();
    if (!query.by.empty()) count(&groups[key], d, d.pass, firstAttempt, firstPass);
  }
  for (auto& [key, f] : groups) {
    f.group = key;
    out.groups.push_back(f);
  }
  for (const auto& [cause, n] : failures) out.topFailures.push_back({cause.first, cause.second, n});
  std::sort(out.topFailures.begin(), out.topFailures.end(), [](const auto& a, const auto& b) {
    return std::make_tuple(-a.count, a.step, a.reason) < std::make_tuple(-b.count, b.step, b.reason);
  });
  if (out.topFailures.size() > 5) out.topFailures.resize(5);
  return out;
}

void expectSameFigures(const YieldFigures& got, const YieldFigures& want) {
  EXPECT_EQ(got.group, want.group);
  EXPECT_EQ(std::make_tuple(got.devices, got.passed, got.failed, got.firstAttempts, got.firstPassed, got.units,
                            got.unitsPassed, got.firstMs, got.lastMs),
            std::make_tuple(want.devices, want.passed, want.failed, want.firstAttempts, want.firstPassed, want.units,
                            want.unitsPassed, want.firstMs, want.lastMs))
      << "group " << want.group;
}

void expectReportsAsCounted(records::RecordStore& store, const std::vector<DeviceRecord>& saved) {
  const std::pair<int64_t, int64_t> windows[] = {
      {0, 0},                                                // every record: whole hours only
      {kT0 + kHour, kT0 + 3 * kHour},                        // whole hours, on the hour at both ends
      {kT0 + kHour / 2, kT0 + 4 * kHour + kHour / 4 + 1},    // cut hours at both ends
      {kT0 + kHour + 60000, kT0 + kHour + kHour / 2 + 1},    // within one hour
      {kT0 + 2 * kHour - 1, kT0 + 3 * kHour + 1},            // two cut hours, no whole one
      {kT0 + kHour / 2, 0},                                  // from a cut hour on
      {0, kT0 + 2 * kHour + 1},                              // up to a cut hour
      {kT0 + 10 * kHour, kT0 + 11 * kHour},                  // no records
  };
  int checked = 0;
  for (const auto& [since, until] : windows) {
    for (const char* station : {"", "A"}) {
      for (const char* by : {"", "station", "firmware", "model", "hour", "step"}) {
        const ReportQuery query{since, until, station, by};
        SCOPED_TRACE(testing::Message() << "since " << since << " until " << until << " station '" << station
                                        << "' by '" << by << "'");
        Report got;
        std::string error;
        ASSERT_TRUE(store.report(query, &got, &error)) << error;
        const Report want = expectedReport(saved, query);
        expectSameFigures(got.total, want.total);
        ASSERT_EQ(got.groups.size(), want.groups.size());
        for (size_t i = 0; i < want.groups.size(); ++i) expectSameFigures(got.groups[i], want.groups[i]);
        ASSERT_EQ(got.topFailures.size(), want.topFailures.size());
        for (size_t i = 0; i < want.topFailures.size(); ++i) {
          EXPECT_EQ(std::tie(got.topFailures[i].step, got.topFailures[i].reason, got.topFailures[i].count),
                    std::tie(want.topFailures[i].step, want.topFailures[i].reason, want.topFailures[i].count));
        }
        checked += want.total.devices > 0;
      }
    }
  }
  EXPECT_GT(checked, 80) << "the windows should hold records";
}

class ReportFiguresTest : public ::testing::TestWithParam<std::string> {
 protected:
  RecordBackend backend{GetParam()};
};

TEST_P(ReportFiguresTest, AsKeptWhileSavingAndAsMigratedFromSchemaVersion1) {
  std::vector<DeviceRecord> saved = knownRecords();
  {
    auto store = backend.open();
    ASSERT_TRUE(store);
    std::string error;
    for (DeviceRecord& d : saved) {
      records::RunRecord run = sampleRun(d.station, kT0);
      run.id = d.runId;
      ASSERT_TRUE(store->saveRun(run, &error) && store->saveDevice(&d, &error)) << error;
    }
    expectReportsAsCounted(*store, saved);
  }
  // Version 2 added the hourly figures and nothing else: without them the
  // file is as version 1 left it, records and all.
  backend.execRaw("records", "DROP TABLE report_hours; DROP TABLE report_failures; "
                             "UPDATE schema_version SET version = 1");
  auto store = backend.open();
  ASSERT_TRUE(store);
  expectReportsAsCounted(*store, saved);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportFiguresTest, ::testing::Values("sqlite", "postgresql"));

}  // namespace
