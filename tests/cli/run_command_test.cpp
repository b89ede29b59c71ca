// batchline-cli run as a script would use it: a headless production run
// over the default bench, its JSON result, the configuration file's serial
// number and the CSV files it leaves.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <csignal>
#include <memory>
#include <vector>

#include "cli_process.h"
#include "page_serial.h"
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

// One KX5530B bridge of a bench file, in flash mode on a 4 MiB flash, with
// `extra` keys (",..." text) after those.
QString kxBridge(const QString& name, const QString& extra = QString()) {
  return QString(R"({"name": "%1", "model_id": 7, "boot_mode": "flash", "flash_size": "0x400000",
      "flash_jedec_id": "0x00C84016"%2})").arg(name, extra);
}

// A normal firmware image, version 2.1.0, around `payloadBytes` bytes.
QString packedFirmware(const QTemporaryDir& dir, int payloadBytes) {
  const QString payload = writeFile(dir, "payload.bin", QByteArray(payloadBytes, '\x3c'));
  const QString image = dir.filePath("fw.bin");
  const CliRun pack = runCli({"image", "pack", "--out", image, "--payload", payload, "--chip-code", "3", "--version", "2.1.0"});
  if (pack.exitCode != 0) ADD_FAILURE() << "image pack: " << pack.err.toStdString();
  return image;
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
  for (int n = 2; n <= 9; ++n) EXPECT_TRUE(serials.contains(QString("KX5530BCG%1").arg(n, 6, 10, QChar('0'))));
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
  const QString bench = writeFile(
      dir, "bench.json",
      QString(R"({"bridges": [%1]})").arg(kxBridge("kx", R"(, "restart": {"new_device_number": true})")).toUtf8());
  const QString image = packedFirmware(dir, 20000);
  const CliRun run = runCli({"--bench", bench, "run", "--steps", "fw", "--fw", image, "--json"}, 120000, dir.path());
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
  const QString withCdRom =
      kxBridge("with-cdrom", R"(, "presents": "disk+cdrom", "restart": {"new_device_number": true, "cdrom_late_ms": 400})");
  const QString slow = kxBridge("slow", R"(, "restart": {"delay_ms": 2500})");
  const QString bench =
      writeFile(dir, "bench.json", QString(R"({"bridges": [%1, %2]})").arg(withCdRom, slow).toUtf8());
  const QString image = packedFirmware(dir, 20000);
  const CliRun run =
      runCli({"--bench", bench, "run", "--steps", "fw", "--fw", image, "--parallel", "--json"}, 120000, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
  const QJsonArray devices = devicesOf(run);
  ASSERT_EQ(devices.size(), 2) << run.out.toStdString();
  for (const QJsonValue& device : devices) {
    EXPECT_EQ(device["result"].toString(), "PASS") << run.out.toStdString();
    EXPECT_EQ(device["firmware"].toString(), "2.1.0") << run.out.toStdString();
  }
  EXPECT_NE(devices[0]["device"].toString(), devices[1]["device"].toString()) << run.out.toStdString();
}

// Ctrl-C in the middle of a bridge's firmware step: that bridge finishes
// the step and stops before its next one, the bridge not yet started is
// not touched, and the table still comes out. A second Ctrl-C ends the
// process at once.
TEST(CliRun, AnInterruptCancelsAtTheNextStepAndStillReportsEveryDevice) {
  QTemporaryDir dir;
  const QString cfg = dir.filePath("KX5530B_CG.cfg");
  ASSERT_TRUE(QFile::copy(QString::fromStdString((testsupport::sampleCfgFolder() / "KX5530B_CG.cfg").string()), cfg));
  // Slow flash: the image takes about two seconds to write, in several
  // pieces. The first bridge of the second bench takes 30 s to come back
  // from its switch into the boot ROM.
  const QString second = kxBridge("second");
  const QString slowFlash = writeFile(dir, "slow-flash.json",
                                      QString(R"({"timing": {"page_program_us": 500, "sector_erase_us": 10000},
      "bridges": [%1, %2]})").arg(kxBridge("first"), second).toUtf8());
  const QString slowRestart = writeFile(
      dir, "slow-restart.json",
      QString(R"({"bridges": [%1, %2]})").arg(kxBridge("first", R"(, "restart": {"delay_ms": 30000})"), second).toUtf8());
  const QString image = packedFirmware(dir, 512 * 1024);

  // Starts a run on `bench` and interrupts it once its live lines match
  // `when`; a second time once it said it was interrupted.
  const auto interrupted = [&](const QString& bench, const QString& when, int times, QProcess& process) {
    process.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", dir.path());  // the bench's scratch folder of a killed run goes with the test's
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);  // where --json puts the live lines
    process.start(QProcessEnvironment::systemEnvironment().value("BATCHLINE_CLI", BATCHLINE_CLI_PATH),
                  {"--bench", bench, "run", "--steps", "fw,pg", "--fw", image, "--cfg", cfg, "--json"});
    const QRegularExpression pattern(when);
    QString err;
    const auto waitFor = [&](const QRegularExpression& what) {
      while (!err.contains(what) && process.waitForReadyRead(30000))
        err += QString::fromUtf8(process.readAllStandardError());
      return err.contains(what);
    };
    ASSERT_TRUE(waitFor(pattern)) << err.toStdString();
    ::kill(pid_t(process.processId()), SIGINT);
    // Once the first was taken: a second signal of a kind sent at once
    // would merge with the first. SIGTERM counts as an interrupt too.
    if (times > 1) {
      ASSERT_TRUE(waitFor(QRegularExpression("interrupted"))) << err.toStdString();
      ::kill(pid_t(process.processId()), SIGTERM);
    }
    ASSERT_TRUE(process.waitForFinished(60000));
  };

  // A job started in the background ignores SIGINT, and so would the
  // program it starts: the program keeps it ignored, as nohup expects.
  std::signal(SIGINT, SIG_DFL);
  QProcess once;
  // Progress above 0% on the first bridge: its image is being written.
  interrupted(slowFlash, "UPDATING +[1-9][0-9]*%", 1, once);
  EXPECT_EQ(once.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(once.exitCode(), 1);
  const QString err = QString::fromUtf8(once.readAllStandardError());
  EXPECT_TRUE(err.contains("interrupted")) << err.toStdString();
  CliRun report;
  report.out = QString::fromUtf8(once.readAllStandardOutput());
  const QJsonArray devices = devicesOf(report);
  ASSERT_EQ(devices.size(), 2) << report.out.toStdString();
  // Stopped before its next step: the firmware step under way was finished.
  EXPECT_EQ(devices[0]["step"].toString(), "configuration page") << report.out.toStdString();
  EXPECT_EQ(devices[1]["step"].toString(), "not started") << report.out.toStdString();
  for (const QJsonValue& device : devices) {
    EXPECT_EQ(device["result"].toString(), "FAIL");
    EXPECT_TRUE(device["reason"].toString().contains("cancelled")) << report.out.toStdString();
  }
  EXPECT_EQ(serialLine(cfg), "SERIAL = \"KX5530BCG+000001\"") << "no page was written";

  QProcess twice;
  interrupted(slowRestart, "UPDATING", 2, twice);
  EXPECT_EQ(twice.exitStatus(), QProcess::CrashExit);
}

// The preload step without a folder is a command-line error, found before
// any bridge is touched: the volumes keep what they hold.
TEST(CliRun, ThePreloadStepWithoutAFolderIsAUsageError) {
  QTemporaryDir dir;
  const QString state = dir.filePath("state");
  const CliRun list = runCli({"--sim-state", state, "list"});
  ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
  const QStringList volumes = QDir(state + "/volumes").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_FALSE(volumes.isEmpty());
  for (const QString& volume : volumes) writeFile(dir, "state/volumes/" + volume + "/keep.bin", "x");
  const QStringList cases[] = {
      {"run", "--steps", "preload"},
      {"run", "--steps", "format,preload", "--json"},
      {"run", "--steps", "preload", "--preload", ""},
  };
  for (const QStringList& args : cases) {
    const CliRun run = runCli(QStringList{"--sim-state", state} + args);
    EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString() << ": " << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("--preload")) << run.err.toStdString();
    for (const QString& volume : volumes) {
      EXPECT_TRUE(QFile::exists(state + "/volumes/" + volume + "/keep.bin")) << args.join(' ').toStdString();
    }
  }
}


// A run over bridges named with --device: a bridge may be named once, by
// its disk or by its CD-ROM. Named twice, two workers would drive it at
// the same time and the table would show it twice: a usage error, and
// nothing runs.
TEST(CliRun, ABridgeNamedTwiceIsRefusedBeforeAnythingRuns) {
  QTemporaryDir dir;
  const QString cfg = dir.filePath("KX5530B_CG.cfg");
  ASSERT_TRUE(QFile::copy(QString::fromStdString((testsupport::sampleCfgFolder() / "KX5530B_CG.cfg").string()), cfg));
  // The first bridge shows a disk and a CD-ROM.
  const QString bench = writeFile(dir, "bench.json",
                                  QString(R"({"bridges": [%1, %2]})")
                                      .arg(kxBridge("both", R"(, "presents": "disk+cdrom")"), kxBridge("disk"))
                                      .toUtf8());
  const QString disk1 = "\\\\.\\PHYSICALDRIVE1", cdrom1 = "\\\\.\\CDROM0", disk2 = "\\\\.\\PHYSICALDRIVE2";
  struct Case {
    const char* what;
    QStringList devices;
    int exitCode;
    QString refusal;  // in the usage error; empty: the run goes ahead
  };
  const Case cases[] = {
      {"one path twice", {disk2, disk2}, 2, "--device " + disk2 + " is given twice"},
      {"one path in two cases", {disk2, disk2.toLower()}, 2, "--device " + disk2.toLower() + " is given twice"},
      {"disk and CD-ROM of one bridge", {disk1, cdrom1}, 2,
       "--device " + disk1 + " and --device " + cdrom1 + " name the same bridge"},
      {"CD-ROM and disk of one bridge", {cdrom1, disk1}, 2,
       "--device " + cdrom1 + " and --device " + disk1 + " name the same bridge"},
      {"two bridges, one by its CD-ROM", {cdrom1, disk2}, 0, ""},
      // Linux names and the USB port path (one root hub: ports 1-1 and 1-2).
      {"CD-ROM and disk of one bridge by Linux names", {"/dev/sr0", "/dev/sdb"}, 2,
       "--device /dev/sr0 and --device /dev/sdb name the same bridge"},
      {"a port path and the disk on it", {"1-1", disk1}, 2, "--device 1-1 and --device " + disk1 + " name the same bridge"},
      {"two bridges by port path and generic node", {"1-1", "/dev/sg2"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList args = {"--bench", bench};
    for (const QString& device : c.devices) args << "--device" << device;
    args << QStringList{"run", "--steps", "pg", "--cfg", cfg, "--increment-serial", "--parallel", "--json"};
    const QString before = serialLine(cfg);
    const CliRun run = runCli(args, 120000, dir.path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString() << run.out.toStdString();
    if (c.refusal.isEmpty()) {
      const QJsonArray devices = devicesOf(run);
      ASSERT_EQ(devices.size(), 2) << run.out.toStdString();
      for (const QJsonValue& device : devices) EXPECT_EQ(device["result"].toString(), "PASS") << run.out.toStdString();
      EXPECT_NE(devices[0]["serial"].toString(), devices[1]["serial"].toString());
      continue;
    }
    EXPECT_TRUE(run.err.contains(c.refusal)) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_EQ(serialLine(cfg), before) << "no page was written";
  }
}

// The bytes of `text` as a bridge's configuration page holds a serial
// number: UTF-16LE, without the increment marker "+".
QByteArray pageSerialBytes(QString text) {
  text.remove('+');
  QByteArray bytes;
  for (const QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append('\0');
  return bytes;
}

QByteArray stateFile(const QTemporaryDir& dir, int bridge, const QString& name) {
  QFile file(dir.filePath(QString("state/bridge%1/%2").arg(bridge).arg(name)));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Eight bridges whose IC ids are all the same (unnamed bridges of one model:
// the bench derives the id from name and model), told apart only by their
// track ids. Each worker must drive its own bridge through every restart:
// every device passes, and each bridge's own state holds the page with the
// serial its row reports, the new firmware and the preload files.
TEST(CliRun, BridgesSharingAnIcIdEachRunTheirOwnBridgeInParallel) {
  QTemporaryDir dir;
  const QString cfg = dir.filePath("KX5530B_CG.cfg");
  ASSERT_TRUE(QFile::copy(QString::fromStdString((testsupport::sampleCfgFolder() / "KX5530B_CG.cfg").string()), cfg));
  QStringList bridges;
  for (int i = 0; i < 8; ++i) bridges << kxBridge("", QString(R"(, "track_id": %1)").arg(100 + i));
  const QString bench = writeFile(dir, "bench.json", QString(R"({"bridges": [%1]})").arg(bridges.join(", ")).toUtf8());
  const QString image = packedFirmware(dir, 20000);
  ASSERT_TRUE(QDir(dir.path()).mkpath("preload/sub"));
  writeFile(dir, "preload/sub/readme.txt", "hello");
  const CliRun run = runCli({"--bench", bench, "--sim-state", dir.filePath("state"), "run", "--steps",
                             "fw,pg,format,preload", "--fw", image, "--cfg", cfg, "--increment-serial", "--preload",
                             dir.filePath("preload"), "--parallel", "--json"},
                            240000, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
  const QJsonArray devices = devicesOf(run);
  ASSERT_EQ(devices.size(), 8) << run.out.toStdString();
  QFile imageFile(image);
  ASSERT_TRUE(imageFile.open(QIODevice::ReadOnly));
  const QByteArray imageBytes = imageFile.readAll();
  QSet<int> bridgesSeen;
  QStringList serials;
  for (const QJsonValue& device : devices) serials << device["serial"].toString();
  for (const QJsonValue& device : devices) {
    const QString path = device["device"].toString();
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(device["result"].toString(), "PASS") << device["reason"].toString().toStdString();
    const QRegularExpressionMatch number = QRegularExpression("^\\\\\\\\\\.\\\\PHYSICALDRIVE(\\d)$").match(path);
    ASSERT_TRUE(number.hasMatch()) << path.toStdString();
    const int bridge = number.captured(1).toInt();
    bridgesSeen.insert(bridge);
    // Its configuration page (the second half of the parameter window)
    // holds its own serial and nobody else's.
    const QByteArray page = stateFile(dir, bridge, "param.bin").mid(2048);
    ASSERT_EQ(page.size(), 2048);
    for (const QString& serial : serials)
      EXPECT_EQ(page.contains(pageSerialBytes(serial)), serial == device["serial"].toString()) << serial.toStdString();
    // The image lies in its flash from offset 0, as its one region says.
    EXPECT_EQ(stateFile(dir, bridge, "flash.bin").left(imageBytes.size()), imageBytes);
    EXPECT_TRUE(QFile::exists(dir.filePath(QString("state/volumes/bridge%1/sub/readme.txt").arg(bridge))));
  }
  EXPECT_EQ(bridgesSeen.size(), 8);
  EXPECT_EQ(QSet<QString>(serials.begin(), serials.end()).size(), 8);
}

// Two bridges with the same IC id whose track id registers hold the same
// value cannot be told apart on their return from a restart: a parallel
// run refuses them, naming each other, and writes nothing to them; the
// bridge it can tell apart runs.
TEST(CliRun, AParallelRunRefusesBridgesItCannotTellApart) {
  QTemporaryDir dir;
  const QString cfg = dir.filePath("KX5530B_CG.cfg");
  ASSERT_TRUE(QFile::copy(QString::fromStdString((testsupport::sampleCfgFolder() / "KX5530B_CG.cfg").string()), cfg));
  const QString twin = R"(, "ic_id": "0x5530CAFE", "track_id": 7)";
  const QString bench = writeFile(
      dir, "bench.json",
      QString(R"({"bridges": [%1, %2, %3]})").arg(kxBridge("a", twin), kxBridge("b", twin), kxBridge("c")).toUtf8());
  const CliRun run = runCli({"--bench", bench, "run", "--steps", "pg", "--cfg", cfg, "--increment-serial",
                             "--parallel", "--json"},
                            120000, dir.path());
  EXPECT_EQ(run.exitCode, 1) << run.err.toStdString() << run.out.toStdString();
  const QJsonArray devices = devicesOf(run);
  ASSERT_EQ(devices.size(), 3) << run.out.toStdString();
  const QString disk1 = "\\\\.\\PHYSICALDRIVE1", disk2 = "\\\\.\\PHYSICALDRIVE2";
  const QString expected[2] = {disk1 + " cannot be told apart from " + disk2, disk2 + " cannot be told apart from " + disk1};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(devices[i]["result"].toString(), "FAIL");
    EXPECT_EQ(devices[i]["step"].toString(), "parallel run");
    EXPECT_TRUE(devices[i]["reason"].toString().contains(expected[i])) << run.out.toStdString();
    EXPECT_TRUE(devices[i]["reason"].toString().contains("the same track id 0x00000007")) << run.out.toStdString();
  }
  EXPECT_EQ(devices[2]["result"].toString(), "PASS") << run.out.toStdString();
  EXPECT_EQ(serialLine(cfg), "SERIAL = \"KX5530BCG+000002\"") << "one page written, by the bridge told apart";
}

// While a worker waits for its restarted bridge, the device's progress
// line says so with the seconds left; a line without it follows when the
// wait ends.
TEST(CliRun, ProgressLinesShowTheWaitForARestartedBridge) {
  QTemporaryDir dir;
  const QString bench = writeFile(
      dir, "bench.json",
      QString(R"({"bridges": [%1]})").arg(kxBridge("", R"(, "restart": {"never_returns": true})")).toUtf8());
  const QString image = packedFirmware(dir, 20000);
  const CliRun run = runCli({"--bench", bench, "run", "--steps", "fw", "--fw", image, "--restart-timeout", "2"},
                            120000, dir.path());
  EXPECT_EQ(run.exitCode, 1) << run.err.toStdString() << run.out.toStdString();
  const QString disk = "\\\\.\\PHYSICALDRIVE1";
  QStringList mine;
  for (const QString& line : run.outLines())
    if (line.startsWith(disk + " ")) mine << line;
  const int waiting = mine.indexOf(QRegularExpression(".* UPDATING .*  waiting for the bridge to return, 2s left$"));
  ASSERT_GE(waiting, 0) << run.out.toStdString();
  ASSERT_LT(waiting + 1, mine.size()) << run.out.toStdString();
  EXPECT_FALSE(mine[waiting + 1].contains("waiting")) << run.out.toStdString();
}

// Three bridges that share an IC id, the middle one never comes back from
// its restart: it fails saying so, after its own wait, whatever the others'
// returns; the others pass. Every traced request names the device it went
// to, and a worker's requests only ever go to its own bridge.
TEST(CliRun, ABridgeThatNeverReturnsFailsSayingSoBesideBridgesThatDo) {
  QTemporaryDir dir;
  const QString bench = writeFile(dir, "bench.json",
                                  QString(R"({"bridges": [%1, %2, %3]})")
                                      .arg(kxBridge(""), kxBridge("", R"(, "restart": {"never_returns": true})"),
                                           kxBridge(""))
                                      .toUtf8());
  const QString image = packedFirmware(dir, 20000);
  // A short wait for the bridge that never returns keeps the test short;
  // the others come back at once.
  const CliRun run = runCli({"--bench", bench, "--trace", "run", "--steps", "fw", "--fw", image, "--parallel",
                             "--restart-timeout", "8", "--json"},
                            120000, dir.path());
  EXPECT_EQ(run.exitCode, 1) << run.err.toStdString() << run.out.toStdString();
  const QJsonArray devices = devicesOf(run);
  ASSERT_EQ(devices.size(), 3) << run.out.toStdString();
  const QString gone = "\\\\.\\PHYSICALDRIVE2";
  for (const QJsonValue& device : devices) {
    if (device["device"].toString() != gone) {
      EXPECT_EQ(device["result"].toString(), "PASS") << run.out.toStdString();
      continue;
    }
    EXPECT_EQ(device["result"].toString(), "FAIL");
    EXPECT_EQ(device["step"].toString(), "firmware update");
    EXPECT_TRUE(device["reason"].toString().contains("Device " + gone + " connect timeout: the bridge did not come back"))
        << run.out.toStdString();
  }

  const QRegularExpression traced("^(VND|SCSI) .* device=(\\S+)( worker=(\\S+))?$");
  QSet<QString> workers;
  int lines = 0;
  for (const QString& line : run.errLines()) {
    if (!line.startsWith("VND ") && !line.startsWith("SCSI ")) continue;
    ++lines;
    const QRegularExpressionMatch m = traced.match(line);
    ASSERT_TRUE(m.hasMatch()) << "a traced request without its device: " << line.toStdString();
    if (m.captured(4).isEmpty()) continue;
    workers.insert(m.captured(4));
    EXPECT_EQ(m.captured(2), m.captured(4)) << "a worker's request reached another bridge: " << line.toStdString();
  }
  EXPECT_GT(lines, 0);
  EXPECT_EQ(workers, (QSet<QString>{"\\\\.\\PHYSICALDRIVE1", gone, "\\\\.\\PHYSICALDRIVE3"}));
}

// Stations sharing one configuration file, each a process of its own on a
// bench of its own, all running the page step at the same moment: the
// serials on the devices' pages (read from each bench's state) are all
// different, and each run reports the serials its devices' pages carry.
TEST(CliRun, StationsRunningAtOnceOnOneCfgNeverPutOneSerialOnTwoPages) {
  QTemporaryDir dir;
  const QString cfg = dir.filePath("KX5530B_CG.cfg");
  ASSERT_TRUE(QFile::copy(QString::fromStdString((testsupport::sampleCfgFolder() / "KX5530B_CG.cfg").string()), cfg));
  const QString bench =
      writeFile(dir, "bench.json", QString(R"({"bridges": [%1, %2]})").arg(kxBridge("one"), kxBridge("two")).toUtf8());
  constexpr int kStations = 8;
  constexpr int kRounds = 3;
  constexpr int kBridges = 2;
  QStringList onPages;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<QProcess>> stations;
    std::vector<QString> states;
    for (int i = 0; i < kStations; ++i) {
      states.push_back(dir.filePath(QString("state-%1-%2").arg(round).arg(i)));
      stations.push_back(std::make_unique<QProcess>());
      startCli(*stations.back(), {"--bench", bench, "--sim-state", states.back(), "run", "--steps", "pg", "--cfg", cfg,
                                  "--increment-serial", "--parallel", "--json"},
               dir.path());
    }
    for (int i = 0; i < kStations; ++i) {
      QProcess& station = *stations[i];
      ASSERT_TRUE(station.waitForFinished(120000));
      CliRun run;
      run.out = QString::fromUtf8(station.readAllStandardOutput());
      EXPECT_EQ(station.exitCode(), 0) << run.out.toStdString() << station.readAllStandardError().toStdString();
      QStringList reported;
      for (const QJsonValue& device : devicesOf(run)) reported << device["serial"].toString();
      QStringList carried;
      for (int b = 1; b <= kBridges; ++b)
        carried << QString::fromStdString(serialOnPage(pageInState(states[i].toStdString(), b), "KX5530BCG"));
      reported.sort();
      carried.sort();
      EXPECT_EQ(reported, carried) << run.out.toStdString();
      onPages << carried;
    }
  }
  ASSERT_EQ(onPages.size(), kStations * kRounds * kBridges);
  EXPECT_FALSE(onPages.contains(QString())) << "a device without a serial on its page";
  const QSet<QString> distinct(onPages.begin(), onPages.end());
  EXPECT_EQ(distinct.size(), onPages.size()) << onPages.join(' ').toStdString();
  EXPECT_EQ(serialLine(cfg), "SERIAL = \"KX5530BCG+000049\"");
}

// A log that cannot be written (its disk is full) leaves the device's
// result as it is; the table and the JSON warn, naming the file.
TEST(CliRun, ACsvLogThatCannotBeWrittenIsAWarningNamingTheFile) {
  QTemporaryDir dir;
  const QString cfg = dir.filePath("KX5530B_CG.cfg");
  ASSERT_TRUE(QFile::copy(QString::fromStdString((testsupport::sampleCfgFolder() / "KX5530B_CG.cfg").string()), cfg));
  const QString bench = writeFile(dir, "bench.json", QString(R"({"bridges": [%1]})").arg(kxBridge("one")).toUtf8());
  ASSERT_TRUE(QDir(dir.path()).mkpath("csv_log"));
  for (const char* name : {"csv_log/KX5530BCG000002.csv", "csv_log/KX5530BCG000003.csv"})
    ASSERT_TRUE(QFile::link("/dev/full", dir.filePath(name)));
  const QStringList args = {"--bench", bench, "--sim-state", dir.filePath("state"), "run", "--steps", "pg",
                            "--cfg",   cfg,   "--increment-serial", "--csv"};

  const CliRun json = runCli(args + QStringList{"--json"}, 120000, dir.path());
  EXPECT_EQ(json.exitCode, 0) << json.err.toStdString() << json.out.toStdString();
  const QJsonArray devices = devicesOf(json);
  ASSERT_EQ(devices.size(), 1) << json.out.toStdString();
  EXPECT_EQ(devices[0]["result"].toString(), "PASS");
  EXPECT_EQ(devices[0]["serial"].toString(), "KX5530BCG000002");
  EXPECT_TRUE(devices[0]["warning"].toString().contains("csv_log/KX5530BCG000002.csv")) << json.out.toStdString();

  const CliRun table = runCli(args, 120000, dir.path());
  EXPECT_EQ(table.exitCode, 0) << table.err.toStdString() << table.out.toStdString();
  const QStringList lines = table.outLines();  // the progress lines, then the table
  ASSERT_GE(lines.size(), 2) << table.out.toStdString();
  EXPECT_EQ(lines[lines.size() - 2], "DEVICE\tRESULT\tSERIAL\tFIRMWARE\tSTEP\tREASON\tWARNING\tSOCKET\tLINUX NAMES");
  const QStringList fields = lines.last().split('\t');
  ASSERT_EQ(fields.size(), 9) << table.out.toStdString();
  EXPECT_EQ(fields[1], "PASS");
  EXPECT_EQ(fields[2], "KX5530BCG000003");
  EXPECT_TRUE(fields[6].contains("csv_log/KX5530BCG000003.csv")) << table.out.toStdString();
}

}  // namespace
