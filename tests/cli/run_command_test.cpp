// batchline-cli run as a script would use it: a headless production run
// over the default bench, its JSON result, the configuration file's serial
// number and the CSV files it leaves.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "cli_process.h"
#include "sample_cfgs.h"

namespace {

QString serialLine(const QString& cfg) {
  QFile file(cfg);
  if (!file.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : file.readAll().split('\n'))
    if (line.startsWith("SERIAL")) return QString::fromUtf8(line).trimmed();
  return {};
}

QJsonArray devicesOf(const CliRun& run) {
  const QJsonDocument doc = QJsonDocument::fromJson(run.out.toUtf8());
  return doc.object().value("devices").toArray();
}

TEST(CliRun, ParallelPageRunsHandOutEverySerialOnceAndLeaveOneCsvEach) {
  QTemporaryDir dir;
  const QString cfg = dir.filePath("KX5530B_CG.cfg");
  ASSERT_TRUE(QFile::copy(QString::fromStdString((testsupport::sampleCfgFolder() / "KX5530B_CG.cfg").string()), cfg));
  ASSERT_EQ(serialLine(cfg), "SERIAL = \"KX5530BCG+000001\"");
  const QStringList args = {"--sim", "run", "--steps", "pg", "--cfg", cfg, "--parallel",
                            "--increment-serial", "--csv", "--json"};

  QSet<QString> serials;
  for (int round = 0; round < 2; ++round) {
    const CliRun run = runCli(args, 120000, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
    const QJsonArray devices = devicesOf(run);
    ASSERT_EQ(devices.size(), 4) << run.out.toStdString();
    for (const QJsonValue& device : devices) {
      EXPECT_EQ(device["result"].toString(), "PASS") << run.out.toStdString();
      serials.insert(device["serial"].toString());
    }
  }
  // Two runs of four bridges: eight serials, none twice, and the file holds
  // the last one handed out.
  EXPECT_EQ(serials.size(), 8);
  for (int n = 2; n <= 9; ++n) EXPECT_TRUE(serials.contains(QString("KX5530BCG+%1").arg(n, 6, 10, QChar('0'))));
  EXPECT_EQ(serialLine(cfg), "SERIAL = \"KX5530BCG+000009\"");
  EXPECT_EQ(QDir(dir.filePath("csv_log")).entryList({"*.csv"}, QDir::Files).size(), 8);
}

TEST(CliRun, AMissingFileFailsEveryDeviceNamingItAndExitsNonZero) {
  QTemporaryDir dir;
  const QString missing = dir.filePath("absent.cfg");
  const CliRun run = runCli({"--sim", "run", "--steps", "pg", "--cfg", missing, "--json"}, 120000, dir.path());
  EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
  const QJsonArray devices = devicesOf(run);
  ASSERT_FALSE(devices.isEmpty()) << run.out.toStdString();
  for (const QJsonValue& device : devices) {
    EXPECT_EQ(device["result"].toString(), "FAIL");
    EXPECT_TRUE(device["reason"].toString().contains("absent.cfg")) << run.out.toStdString();
  }
  EXPECT_FALSE(QDir(dir.filePath("csv_log")).exists());
}

// A restart during the firmware step brings the bridge back as another
// disk: its result is still its own, not "no step ran".
TEST(CliRun, ABridgeBackUnderAnotherNumberKeepsItsResult) {
  QTemporaryDir dir;
  const QString bench = writeFile(dir, "bench.json", R"({"bridges": [{"model_id": 7, "boot_mode": "flash",
      "flash_size": "0x400000", "flash_jedec_id": "0x00C84016", "restart": {"new_device_number": true}}]})");
  const QString payload = writeFile(dir, "payload.bin", QByteArray(20000, '\x3c'));
  const QString image = dir.filePath("fw.bin");
  CliRun run = runCli({"image", "pack", "--out", image, "--payload", payload, "--chip-code", "3", "--version", "2.1.0"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  run = runCli({"--bench", bench, "run", "--steps", "fw", "--fw", image, "--json"}, 120000, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
  const QJsonArray devices = devicesOf(run);
  ASSERT_EQ(devices.size(), 1) << run.out.toStdString();
  EXPECT_EQ(devices[0]["result"].toString(), "PASS") << run.out.toStdString();
  EXPECT_EQ(devices[0]["firmware"].toString(), "2.1.0");
  EXPECT_NE(devices[0]["device"].toString(), "\\\\.\\PHYSICALDRIVE1") << "the bridge came back as another disk";
}

// A bridge with a CD-ROM beside its disk comes back from its restart disk
// first and CD-ROM later, as Linux adds sr well after sd: its record moves
// to the CD-ROM's path after its result was reported, while the other
// bridge is still at work. Each row is still its own bridge's result.
TEST(CliRun, ARecordThatMovesAfterItsResultKeepsThatResult) {
  QTemporaryDir dir;
  const QString bench = writeFile(dir, "bench.json", R"({"bridges": [
      {"name": "with-cdrom", "model_id": 7, "boot_mode": "flash", "flash_size": "0x400000", "flash_jedec_id": "0x00C84016",
       "presents": "disk+cdrom", "restart": {"new_device_number": true, "cdrom_late_ms": 400}},
      {"name": "slow", "model_id": 7, "boot_mode": "flash", "flash_size": "0x400000", "flash_jedec_id": "0x00C84016",
       "restart": {"delay_ms": 2500}}]})");
  const QString payload = writeFile(dir, "payload.bin", QByteArray(20000, '\x3c'));
  const QString image = dir.filePath("fw.bin");
  CliRun run = runCli({"image", "pack", "--out", image, "--payload", payload, "--chip-code", "3", "--version", "2.1.0"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  run = runCli({"--bench", bench, "run", "--steps", "fw", "--fw", image, "--parallel", "--json"}, 120000, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
  const QJsonArray devices = devicesOf(run);
  ASSERT_EQ(devices.size(), 2) << run.out.toStdString();
  for (const QJsonValue& device : devices) {
    EXPECT_EQ(device["result"].toString(), "PASS") << run.out.toStdString();
    EXPECT_EQ(device["firmware"].toString(), "2.1.0") << run.out.toStdString();
  }
  EXPECT_NE(devices[0]["device"].toString(), devices[1]["device"].toString()) << run.out.toStdString();
}

}  // namespace
