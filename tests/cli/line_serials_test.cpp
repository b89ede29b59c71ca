// Stations of one line drawing serial numbers from one records database
// (batchline-cli run --serial-source records): each a real run on a bench
// of its own with its own copy of the .cfg; the truth is read from the
// bridges' pages in the simulator's state, not from what the runs print.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "cli_process.h"
#include "page_serial.h"
#include "pg_server.h"
#include "sample_cfgs.h"

namespace {

constexpr int kBridges = 2;

QString twoBridgeBench(const QTemporaryDir& dir) {
  const QString bridge = R"({"name": "%1", "model_id": 7, "boot_mode": "flash", "flash_size": "0x400000",
      "flash_jedec_id": "0x00C84016"})";
  return writeFile(dir, "bench.json",
                   QString(R"({"bridges": [%1, %2]})").arg(bridge.arg("one"), bridge.arg("two")).toUtf8());
}

// A station's working folder with its own copy of the sample .cfg.
QString stationFolder(const QTemporaryDir& dir, int station) {
  const QString folder = dir.filePath(QString("station-%1").arg(station));
  QDir().mkpath(folder);
  QFile::copy(QString::fromStdString((testsupport::sampleCfgFolder() / "KX5530B_CG.cfg").string()),
              folder + "/KX5530B_CG.cfg");
  return folder;
}

QStringList stationArgs(const QString& bench, const QString& folder, const QString& records) {
  return {"--bench", bench, "--sim-state", folder + "/state", "--records", records, "run", "--steps", "pg",
          "--cfg", folder + "/KX5530B_CG.cfg", "--increment-serial", "--serial-source", "records", "--json"};
}

QStringList serialsOnPages(const QString& folder) {
  QStringList serials;
  for (int b = 1; b <= kBridges; ++b)
    serials << QString::fromStdString(serialOnPage(pageInState((folder + "/state").toStdString(), b), "KX5530BCG"));
  return serials;
}

QJsonObject jsonOf(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

// Several stations at once on one database: every number once, no gap,
// every device recorded once.
void stationsDrawDistinctContiguousSerials(const QString& records, int stations) {
  QTemporaryDir dir;
  const QString bench = twoBridgeBench(dir);
  std::vector<std::unique_ptr<QProcess>> processes;
  std::vector<QString> folders;
  for (int i = 0; i < stations; ++i) {
    folders.push_back(stationFolder(dir, i));
    processes.push_back(std::make_unique<QProcess>());
    startCli(*processes.back(), stationArgs(bench, folders.back(), records), folders.back());
  }
  std::vector<int> numbers;
  for (int i = 0; i < stations; ++i) {
    ASSERT_TRUE(processes[i]->waitForFinished(180000));
    EXPECT_EQ(processes[i]->exitCode(), 0) << processes[i]->readAllStandardError().toStdString();
    for (const QString& serial : serialsOnPages(folders[i])) {
      ASSERT_TRUE(serial.startsWith("KX5530BCG")) << "station " << i << ": '" << serial.toStdString() << "'";
      numbers.push_back(serial.mid(9).toInt());
    }
  }
  std::sort(numbers.begin(), numbers.end());
  ASSERT_EQ(numbers.size(), size_t(stations * kBridges));
  // The sample file stands at 000001: the range goes on from there.
  for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], int(i) + 2);
  const CliRun report = runCli({"--records", records, "report", "--json"});
  EXPECT_EQ(jsonOf(report.out)["devices"].toInt(), stations * kBridges) << report.out.toStdString();
}

TEST(CliLineSerials, StationsOnOnePostgresDatabaseNeverShareASerial) {
  PgServer server;
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  const std::string url = server.createDatabase("line", &error);
  ASSERT_FALSE(url.empty()) << error;
  stationsDrawDistinctContiguousSerials(QString::fromStdString(url), 4);
}

TEST(CliLineSerials, ProcessesOnOneStationsSqliteFileNeverShareASerial) {
  QTemporaryDir shared;
  stationsDrawDistinctContiguousSerials("sqlite:" + shared.filePath("station.sqlite"), 4);
}

// The line's server stopped: the devices that need a new number end FAIL
// naming the database and get none; their records wait in the station's
// file and reach the server once, when it is back.
TEST(CliLineSerials, LineDownNoSerialIsMadeUpAndTheRecordsAreSentOnceWhenItIsBack) {
  PgServer server;
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  const QString url = QString::fromStdString(server.createDatabase("line", &error));
  ASSERT_FALSE(url.isEmpty()) << error;
  QTemporaryDir dir;
  const QString bench = twoBridgeBench(dir);
  const QString folder = stationFolder(dir, 0);
  const QByteArray cfgBefore = [&] {
    QFile f(folder + "/KX5530B_CG.cfg");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ASSERT_TRUE(server.stop(&error)) << error;

  const CliRun down = runCli(stationArgs(bench, folder, url), 120000, folder);
  EXPECT_EQ(down.exitCode, 1) << down.err.toStdString();
  const QJsonArray devices = jsonOf(down.out)["devices"].toArray();
  ASSERT_EQ(devices.size(), kBridges) << down.out.toStdString();
  for (const QJsonValue& device : devices) {
    EXPECT_EQ(device["result"].toString(), "FAIL");
    EXPECT_EQ(device["step"].toString(), "configuration page");
    EXPECT_TRUE(device["reason"].toString().contains("records database postgresql://")) << down.out.toStdString();
    EXPECT_FALSE(device["reason"].toString().contains(PgServer::kPassword));
    EXPECT_TRUE(device["warning"].toString().contains("record kept in sqlite:batchline-records.sqlite"))
        << down.out.toStdString();
  }
  EXPECT_EQ(serialsOnPages(folder), QStringList({"", ""}));
  QFile cfg(folder + "/KX5530B_CG.cfg");
  ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
  EXPECT_EQ(cfg.readAll(), cfgBefore) << "the .cfg's counter moved without a number drawn";
  EXPECT_TRUE(down.err.contains("batchline-records.sqlite")) << down.err.toStdString();

  ASSERT_TRUE(server.start(&error)) << error;
  const CliRun sync = runCli({"--records", url, "records", "sync"}, 60000, folder);
  EXPECT_EQ(sync.exitCode, 0) << sync.err.toStdString();
  EXPECT_TRUE(sync.out.startsWith("2 device records sent")) << sync.out.toStdString();
  const CliRun again = runCli({"--records", url, "records", "sync"}, 60000, folder);
  EXPECT_TRUE(again.out.startsWith("0 device records sent")) << again.out.toStdString();
  const CliRun report = runCli({"--records", url, "report", "--json"}, 60000, folder);
  EXPECT_EQ(jsonOf(report.out)["devices"].toInt(), kBridges) << report.out.toStdString();
  EXPECT_EQ(jsonOf(report.out)["failed"].toInt(), kBridges);
}

}  // namespace
