// Records kept at the station while the line's server was down go to it
// once it is back: each exactly once, however often sync runs.
#include <gtest/gtest.h>

#include "record_backend.h"
#include "records/record_ids.h"

namespace {

TEST(RecordSync, UnsentRecordsReachTheLineDatabaseExactlyOnce) {
  RecordBackend line("postgresql");
  RecordBackend station("sqlite");
  auto local = station.open();
  auto remote = line.open();
  ASSERT_TRUE(local && remote);
  std::string error;
  records::RunRecord run;
  run.id = records::newUuid();
  run.station = "A";
  run.startedMs = 1000;
  // The run reached the line database before it went down; its devices did not.
  ASSERT_TRUE(remote->saveRun(run, &error)) << error;
  ASSERT_TRUE(local->saveRun(run, &error)) << error;
  ASSERT_TRUE(local->finishRun(run.id, 9000, &error)) << error;
  for (int i = 0; i < 3; ++i) {
    records::DeviceRecord d;
    d.id = records::newUuid();
    d.runId = run.id;
    d.station = "A";
    d.serial = "SN" + std::to_string(i);
    d.pass = true;
    d.endedMs = 2000 + i;
    d.steps = {{"pg", true, 5, 4096}};
    ASSERT_TRUE(local->saveDevice(&d, &error)) << error;
    ASSERT_TRUE(local->markUnsent(d.id, &error)) << error;
  }
  int sent = 0;
  ASSERT_TRUE(local->sendUnsent(*remote, &sent, &error)) << error;
  EXPECT_EQ(sent, 3);
  ASSERT_TRUE(local->sendUnsent(*remote, &sent, &error)) << error;
  EXPECT_EQ(sent, 0);
  records::Report report;
  ASSERT_TRUE(remote->report({}, &report, &error)) << error;
  EXPECT_EQ(report.total.devices, 3);
  std::vector<std::pair<records::RunRecord, records::DeviceRecord>> history;
  ASSERT_TRUE(remote->history("SN1", &history, &error)) << error;
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].first.endedMs, 9000);
  EXPECT_EQ(history[0].second.steps.size(), 1u);
}

}  // namespace
