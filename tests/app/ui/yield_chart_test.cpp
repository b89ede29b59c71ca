// The statistics panel's yield-per-hour chart, drawn from a records file.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

#include "records/record_ids.h"
#include "records/record_store.h"
#include "temp_dir.h"
#include "yield_chart.h"

namespace {

using namespace QtCharts;

// Two hours of records: three devices (one failed) two hours ago, one an
// hour ago.
std::string twoHoursOfRecords(const TempDir& dir) {
  const std::string url = "sqlite:" + dir.file("records.sqlite");
  std::string error;
  auto store = records::RecordStore::open(url, &error);
  EXPECT_TRUE(store) << error;
  records::RunRecord run;
  run.id = records::newUuid();
  // Three hours back puts the start of the run before the first device, which ends at most three
  // hours ago.
  run.startedMs = QDateTime::currentMSecsSinceEpoch() - 3 * 3600000;
  EXPECT_TRUE(store->saveRun(run, &error)) << error;
  // Integer division cuts the time to a whole hour, then two are taken off. At 14:30 this gives
  // 12:00, so the devices end at 12:01, 12:02, 12:03 and 13:01, whatever the minute the test runs
  // in.
  const int64_t hour = (QDateTime::currentMSecsSinceEpoch() / 3600000 - 2) * 3600000;
  const struct {
    int64_t ended;
    bool pass;
  } devices[] = {{hour + 60000, true}, {hour + 120000, false}, {hour + 180000, true}, {hour + 3600000 + 60000, true}};
  int n = 0;
  for (const auto& d : devices) {
    records::DeviceRecord device;
    device.id = records::newUuid();
    device.runId = run.id;
    // The ids run from 0x1 to 0x4, so no record is a second try of an earlier device.
    device.icId = "0x" + std::to_string(++n);
    device.pass = d.pass;
    device.startedMs = device.endedMs = d.ended;
    EXPECT_TRUE(store->saveDevice(&device, &error)) << error;
  }
  return url;
}

TEST(YieldChart, DrawsDevicesPassesAndFirstPassYieldPerHour) {
  // Declared before the chart, the folder is removed only after the chart is destroyed.
  TempDir dir;
  YieldChart chart;
  ASSERT_TRUE(chart.load(twoHoursOfRecords(dir)));
  const QList<QAbstractSeries*> series = chart.view()->chart()->series();
  ASSERT_EQ(series.size(), 2);
  auto* bars = qobject_cast<QBarSeries*>(series[0]);
  auto* yield = qobject_cast<QLineSeries*>(series[1]);
  // qobject_cast gives null for a series of another type, so this also checks the order: bars
  // first, then the line.
  ASSERT_TRUE(bars && yield);
  ASSERT_EQ(bars->barSets().size(), 2);
  const QBarSet* devices = bars->barSets()[0];
  const QBarSet* passed = bars->barSets()[1];
  ASSERT_EQ(devices->count(), 2);
  EXPECT_EQ(devices->at(0), 3);
  EXPECT_EQ(passed->at(0), 2);
  EXPECT_EQ(devices->at(1), 1);
  ASSERT_EQ(yield->count(), 2);
  // Two of three devices passed in the first hour, 66.67 percent; the title's 75.0 is three of
  // four over both hours.
  EXPECT_NEAR(yield->at(0).y(), 200.0 / 3, 0.01);
  EXPECT_EQ(yield->at(1).y(), 100.0);
  // The span read, not the two hours that had records.
  EXPECT_EQ(chart.view()->chart()->title(), "Last 24 hours: 4 devices, first-pass yield 75.0 %");
}

TEST(YieldChart, ARecordsFileThatCannotBeReadSaysSoInPlaceOfTheChart) {
  TempDir dir;
  YieldChart chart;
  // SQLite creates a missing file but not a missing folder, so the open fails.
  EXPECT_FALSE(chart.load("sqlite:" + dir.file("missing/records.sqlite")));
  auto* message = chart.findChild<QLabel*>("yieldChartMessage");
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->text().contains("records database sqlite:")) << message->text().toStdString();
}

}  // namespace
