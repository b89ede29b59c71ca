// Run records as a station keeps them: what batchline-cli run records
// beside its table, what report and history print from them, and a
// records database that cannot be used stopping a run before it starts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "cli_process.h"
#include "pg_server.h"
#include "sample_cfgs.h"

namespace {

QString sampleCfg(const QTemporaryDir& dir) {
  const QString cfg = dir.filePath("KX5530B_CG.cfg");
  if (!QFile::copy(QString::fromStdString((testsupport::sampleCfgFolder() / "KX5530B_CG.cfg").string()), cfg))
    ADD_FAILURE() << "sample cfg not copied";
  return cfg;
}

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject jsonOf(const CliRun& run) { return QJsonDocument::fromJson(run.out.toUtf8()).object(); }

// Two runs on the default bench: the page with new serials, then a run
// whose configuration file is missing; the report and each unit's
// history come from what was recorded.
void runAndCheckRecords(const QString& records) {
  QTemporaryDir dir;
  const QString cfg = sampleCfg(dir);
  const QStringList global = records.isEmpty() ? QStringList{"--sim"} : QStringList{"--sim", "--records", records};
  const CliRun good = runCli(global + QStringList{"run", "--steps", "pg", "--cfg", cfg, "--increment-serial", "--json"},
                             120000, dir.path());
  ASSERT_EQ(good.exitCode, 0) << good.err.toStdString();
  const CliRun bad = runCli(global + QStringList{"run", "--steps", "pg", "--cfg", dir.filePath("missing.cfg"), "--json"},
                            120000, dir.path());
  ASSERT_EQ(bad.exitCode, 1) << bad.err.toStdString();
  if (records.isEmpty()) {
    EXPECT_TRUE(QFile::exists(dir.filePath("batchline-records.sqlite")));
  }

  const CliRun report = runCli(global + QStringList{"report", "--by", "station", "--json"}, 60000, dir.path());
  ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
  const QJsonObject figures = jsonOf(report);
  EXPECT_EQ(figures["devices"].toInt(), 8) << report.out.toStdString();
  EXPECT_EQ(figures["passed"].toInt(), 4);
  EXPECT_EQ(figures["failed"].toInt(), 4);
  EXPECT_DOUBLE_EQ(figures["first_pass_yield"].toDouble(), 1.0);  // the failures were second runs
  ASSERT_EQ(figures["by"].toArray().size(), 1);
  EXPECT_EQ(figures["by"].toArray()[0].toObject()["devices"].toInt(), 8);
  ASSERT_FALSE(figures["top_failures"].toArray().isEmpty());
  EXPECT_EQ(figures["top_failures"].toArray()[0].toObject()["count"].toInt(), 4);

  // The first device's unit by its new serial: both runs, oldest first.
  const QString serial = good.out.contains("KX5530BCG000002") ? "KX5530BCG000002" : "";
  ASSERT_FALSE(serial.isEmpty()) << good.out.toStdString();
  const CliRun history = runCli(global + QStringList{"history", serial, "--json"}, 60000, dir.path());
  ASSERT_EQ(history.exitCode, 0) << history.err.toStdString();
  const QJsonArray entries = jsonOf(history)["records"].toArray();
  ASSERT_EQ(entries.size(), 1) << history.out.toStdString();  // the failed run wrote no serial
  const QJsonObject first = entries[0].toObject();
  EXPECT_EQ(first["result"].toString(), "PASS");
  EXPECT_EQ(first["serial"].toString(), serial);
  EXPECT_FALSE(first["ic_id"].toString().isEmpty());
  EXPECT_FALSE(first["chip_model"].toString().isEmpty());
  EXPECT_EQ(first["steps"].toArray()[0].toObject()["step"].toString(), "pg");
  EXPECT_EQ(first["inputs"].toArray()[0].toObject()["sha256"].toString().size(), 64);

  // By its IC id: the PASS, then the FAIL with its step and reason.
  const CliRun byIc = runCli(global + QStringList{"history", first["ic_id"].toString(), "--json"}, 60000, dir.path());
  const QJsonArray both = jsonOf(byIc)["records"].toArray();
  ASSERT_EQ(both.size(), 2) << byIc.out.toStdString() << byIc.err.toStdString();
  EXPECT_EQ(both[1].toObject()["result"].toString(), "FAIL");
  EXPECT_FALSE(both[1].toObject()["step"].toString().isEmpty());
  EXPECT_TRUE(both[1].toObject()["reason"].toString().contains("missing.cfg"));
}

TEST(CliRecords, RunsAreRecordedInTheStationsOwnSqliteFileByDefault) { runAndCheckRecords(QString()); }

TEST(CliRecords, RunsAreRecordedOnALinePostgresServer) {
  PgServer server;
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  const std::string url = server.createDatabase("line", &error);
  ASSERT_FALSE(url.empty()) << error;
  runAndCheckRecords(QString::fromStdString(url));
}

// A records database that was named and cannot be used: one line naming
// it, and no device touched (the configuration file keeps its serial).
TEST(CliRecords, AnUnusableRecordsDatabaseStopsTheRunBeforeItStarts) {
  QTemporaryDir dir;
  const QString cfg = sampleCfg(dir);
  const QByteArray before = fileBytes(cfg);
  writeFile(dir, "notes.sqlite", "shift notes\n");
  const QStringList urls = {"sqlite:" + dir.filePath("notes.sqlite"), "postgresql://op:secret@/line?bogus=1",
                            "sqlite:/proc/records.sqlite"};
  for (const QString& url : urls) {
    const CliRun run = runCli({"--sim", "--records", url, "run", "--steps", "pg", "--cfg", cfg, "--increment-serial"},
                              60000, dir.path());
    EXPECT_EQ(run.exitCode, 1) << url.toStdString();
    ASSERT_EQ(run.errLines().size(), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("records database")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("secret")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_EQ(fileBytes(cfg), before);
  }
}

}  // namespace

namespace {

// Logs as a station wrote them before it recorded, two of them damaged:
// those are named with their line and skipped, the rest imported once.
TEST(CliRecords, ImportReadsTheCsvLogsNamesTheMalformedOnesAndImportsTheRest) {
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("csv_log");
  const QByteArray head = "Date,Product,Serial Number,Read Device FW Version,MP Write FW Version,FW Update Result,PG Result\n";
  writeFile(dir, "csv_log/SN1.csv", head + "3/14/2026,USB Drive,SN1,1.0.0,2.1.0,Pass,Pass\n");
  writeFile(dir, "csv_log/SN2.csv", head + "3/14/2026,USB Drive,SN2,1.0.0,2.1.0,Pass,Fail\n");
  writeFile(dir, "csv_log/short.csv", head + "3/14/2026,USB Drive,SN3\n");
  writeFile(dir, "csv_log/baddate.csv", head + "yesterday,USB Drive,SN4,1.0.0,2.1.0,Pass,Pass\n");
  const QString url = "sqlite:" + dir.filePath("records.sqlite");
  const CliRun import = runCli({"--records", url, "records", "import", dir.filePath("csv_log")});
  EXPECT_EQ(import.exitCode, 1);
  EXPECT_TRUE(import.out.contains("2 imported, 0 imported before, 2 skipped")) << import.out.toStdString();
  ASSERT_EQ(import.errLines().size(), 2) << import.err.toStdString();
  EXPECT_TRUE(import.err.contains("baddate.csv line 2: Date 'yesterday'")) << import.err.toStdString();
  EXPECT_TRUE(import.err.contains("short.csv line 2: 3 values under 7 headers")) << import.err.toStdString();

  const CliRun again = runCli({"--records", url, "records", "import", dir.filePath("csv_log")});
  EXPECT_TRUE(again.out.contains("0 imported, 2 imported before")) << again.out.toStdString();

  const CliRun history = runCli({"--records", url, "history", "SN2", "--json"});
  const QJsonArray entries = jsonOf(history)["records"].toArray();
  ASSERT_EQ(entries.size(), 1) << history.out.toStdString();
  EXPECT_EQ(entries[0].toObject()["result"].toString(), "FAIL");
  EXPECT_EQ(entries[0].toObject()["step"].toString(), "configuration page");
  EXPECT_EQ(entries[0].toObject()["fw_before"].toString(), "1.0.0");
  const CliRun report = runCli({"--records", url, "report", "--json"});
  EXPECT_EQ(jsonOf(report)["devices"].toInt(), 2) << report.out.toStdString();
}

}  // namespace

namespace {

// The station's settings choose the records database and the serial
// source when the command line does not.
TEST(CliRecords, TheStationsSettingsChooseTheDatabaseAndTheSerialSource) {
  QTemporaryDir dir;
  const QString cfg = sampleCfg(dir);
  QDir(dir.path()).mkpath("root/etc/batchline");
  writeFile(dir, "root/etc/batchline/station.conf",
            ("name = Line 3 A\nrecords-database = " + dir.filePath("line.sqlite") + "\nserial-source = records\n")
                .toUtf8());
  const QStringList global = {"--sim", "--station-root", dir.filePath("root")};
  const CliRun run = runCli(global + QStringList{"--usb-id", "1a2b:5530", "run", "--steps", "pg", "--cfg", cfg,
                                                 "--increment-serial", "--json"},
                            120000, dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
  EXPECT_TRUE(QFile::exists(dir.filePath("line.sqlite")));
  EXPECT_FALSE(QFile::exists(dir.filePath("batchline-records.sqlite")));
  const QJsonArray devices = jsonOf(run)["devices"].toArray();
  ASSERT_FALSE(devices.isEmpty());
  // The counter lives in the database: with the .cfg put back to its first
  // number, the next run still draws on from where the first one stopped.
  QFile::remove(cfg);
  sampleCfg(dir);
  const CliRun next = runCli(global + QStringList{"--usb-id", "1a2b:5530", "run", "--steps", "pg", "--cfg", cfg,
                                                  "--increment-serial", "--json"},
                             120000, dir.path());
  ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
  const QString following = QString("KX5530BCG%1").arg(devices.size() + 2, 6, 10, QChar('0'));
  EXPECT_TRUE(next.out.contains(following)) << next.out.toStdString();
  const CliRun history = runCli({"--records", "sqlite:" + dir.filePath("line.sqlite"), "history",
                                 "KX5530BCG000002", "--json"});
  const QJsonArray entries = jsonOf(history)["records"].toArray();
  ASSERT_EQ(entries.size(), 1) << history.out.toStdString();
  EXPECT_EQ(entries[0].toObject()["station"].toString(), "Line 3 A");
}

}  // namespace
