// Runs with the firmware step: restarts, waits for the bridge to come back,
// golden mode, and the restart faults of the simulated bench.
#include <QDate>
#include <QDir>
#include <QFile>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "bridge/fw_image_builder.h"
#include "conf_panel_load.h"
#include "protocol/chip_models.h"
#include "sim/bridge.h"
#include "workflow_fixture.h"

namespace {

sim::BridgeConfig benchBridge(const std::string& name, uint32_t track, const char* boot = "flash") {
  sim::BridgeConfig c;
  c.name = name;
  c.modelId = 2;
  c.productRevision = "1.00";
  c.jedecId = 0x00EF4015;
  c.flashSize = 2u << 20;
  c.maxBufSize = 0x10000;
  c.trackId = track;
  c.bootMode = boot;
  return c;
}

class FwRunTest : public WorkflowTest {
 protected:
  // Normal image 2.1.0 at flash 0; golden image in the upper megabyte.
  void makeImages() {
    FwImageRecipe normal;
    normal.chipCode = protocol::kSeriesChipCode[protocol::findChipModel(2)->series];
    normal.major = 2;
    normal.minor = 1;
    normal_ = QString::fromStdString(images_.image("normal.bin", normal, 0x30000));
    FwImageRecipe golden = normal;
    golden.magic = protocol::fwimage::kMagicGolden;
    golden.regionA = protocol::fwimage::Region{0, 0x100000, 0x2000 + 2048};
    golden_ = QString::fromStdString(images_.image("golden.bin", golden, 0x2000));
  }

  QFwUpdateData fwRun(uint32_t steps, bool parallel) {
    QFwUpdateData data;
    data.settings.setSteps(steps);
    if (parallel) data.settings.UpdateSettings |= kRunParallel;
    data.settings.FwFlashBinSel = normal_;
    data.settings.CfgSel = cfgCopy();
    data.settings.CSV = kCsvGenerate;
    data.settings.PGSettings |= kPgIncrementSerial;
    EXPECT_EQ(loadConfPanelValues(data.settings.CfgSel, normal_, &data.panel), 0);
    return data;
  }

  DeviceRunResult outcome(size_t row) { return outcomes_[QString::fromStdString(devices()[row].userDataString(Dlist::KEY_DEVICE_PATH))]; }

  QString normal_;
  QString golden_;
};

TEST_F(FwRunTest, SerialAndParallelRunsProgramEveryBridge) {
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    useBench({benchBridge("a", 11), benchBridge("b", 12), benchBridge("c", 13)});
    makeImages();
    ASSERT_TRUE(runUpdate(selectAll(), fwRun(kStepFw | kStepPg, parallel)));
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(outcome(i).pass) << outcome(i).reason.toStdString();
      EXPECT_EQ(outcome(i).fwVersion, "2.1.0");
      EXPECT_EQ(status(i), "PASS");
      EXPECT_EQ(progress(i), progress(i, 257));
    }
    TearDown();
    outcomes_.clear();
  }
}

// One faulty bridge first, a sound one after it, in a serial run: the
// faulty one fails naming its device and step, the next one still passes.
TEST_F(FwRunTest, RestartAndReadBackFaultsFailOneDeviceAndTheRunGoesOn) {
  struct Case {
    const char* what;
    std::function<void(sim::BridgeConfig&)> restart;
    bool corruptReads;
    bool pass;
    QString expect;
  };
  const Case cases[] = {
      {"never returns", [](sim::BridgeConfig& c) { c.restart.neverReturns = true; }, false, false, "connect timeout"},
      {"wrong mode", [](sim::BridgeConfig& c) { c.restart.comesBackAs = "golden"; }, false, false, "Not target boot mode"},
      {"new number", [](sim::BridgeConfig& c) { c.restart.newDeviceNumber = true; }, false, true, ""},
      {"corrupt read-back", [](sim::BridgeConfig&) {}, true, false, "Exceed write retry times."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::BridgeConfig faulty = benchBridge("faulty", 21);
    c.restart(faulty);
    useBench({faulty, benchBridge("sound", 22)});
    // Only the bridge that never returns waits out the time-out; one that
    // does return may take longer than that on a loaded or sanitized build.
    if (c.expect != "connect timeout") controller_->setRestartWaitSeconds(60);
    makeImages();
    const std::string firstPath = devices()[0].userDataString(Dlist::KEY_DEVICE_PATH);
    if (c.corruptReads) {
      sim::FaultSpec fault;
      fault.kind = sim::FaultSpec::Kind::CorruptRead;
      fault.command = 0x92;  // memory reads: the flash read-back
      fault.count = -1;
      bench().bridge(0).addFault(fault);
    }
    ASSERT_TRUE(runUpdate(selectAll(), fwRun(kStepFw, false)));
    const DeviceRunResult first = outcome(0);
    EXPECT_EQ(first.pass, c.pass) << first.reason.toStdString();
    if (!c.pass) {
      EXPECT_EQ(first.step, "firmware update");
      EXPECT_TRUE(first.reason.contains(c.expect)) << first.reason.toStdString();
      EXPECT_TRUE(first.reason.contains(QString::fromStdString(firstPath))) << first.reason.toStdString();
      EXPECT_EQ(status(0), "FAIL");
    } else {
      EXPECT_NE(devices()[0].userDataString(Dlist::KEY_DEVICE_PATH), firstPath);
    }
    EXPECT_TRUE(outcome(1).pass) << outcome(1).reason.toStdString();
    TearDown();
    outcomes_.clear();
  }
}

// A boot-mode read that fails reads as the boot ROM: the switch into the
// boot ROM is skipped and the image written while the old firmware runs.
// The final switch must still boot the new image, not leave the old
// firmware running over a boot block that no longer matches the flash.
TEST_F(FwRunTest, AMisreadBootModeStillEndsRunningTheNewImage) {
  useBench({benchBridge("misread", 41)});
  makeImages();
  sim::FaultSpec fault;
  fault.kind = sim::FaultSpec::Kind::DriverError;
  fault.code = 1117;
  fault.command = 0xA6;  // the boot mode query
  bench().bridge(0).addFault(fault);
  ASSERT_TRUE(runUpdate(selectAll(), fwRun(kStepFw, false)));
  EXPECT_TRUE(outcome(0).pass) << outcome(0).reason.toStdString();
  EXPECT_EQ(outcome(0).fwVersion, "2.1.0");
  QFile image(normal_);
  ASSERT_TRUE(image.open(QIODevice::ReadOnly));
  const QByteArray head = image.read(2048);
  const std::vector<uint8_t>& window = bench().bridge(0).paramWindow();
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(window.data()), 2048), head) << "boot block of the new image";
}

// Golden mode: a bridge already running golden firmware skips the golden
// write; the next one, running normal firmware, gets it first.
TEST_F(FwRunTest, GoldenModeWritesTheGoldenImageOnlyWhereItIsMissing) {
  useBench({benchBridge("golden", 31, "golden"), benchBridge("normal", 32, "flash")});
  makeImages();
  QFwUpdateData data = fwRun(kStepFw, false);
  data.settings.UpdateSettings |= kRunGolden;
  data.settings.FwGoldenBinSel = golden_;
  ASSERT_TRUE(runUpdate(selectAll(), data));
  EXPECT_TRUE(outcome(0).pass) << outcome(0).reason.toStdString();
  EXPECT_TRUE(outcome(1).pass) << outcome(1).reason.toStdString();
  // Work: the normal image only for the first, normal plus golden for the second.
  EXPECT_EQ(progress(0, 257), 0x30000 + 2048);
  EXPECT_EQ(progress(1, 257), 0x30000 + 2048 + 0x2000 + 2048);
  EXPECT_EQ(progress(1), progress(1, 257));
}

// Progress counts the bytes the firmware step writes. Regions that start
// above offset 0 leave the bytes before them (here the signature block)
// unwritten: such an image still ends at exactly 100% on a PASS, its
// maximum being the bytes its regions hold from the lowest one up.
TEST_F(FwRunTest, ProgressEndsAtExactlyTheBytesTheRegionsWrite) {
  using protocol::fwimage::Region;
  constexpr uint32_t kBlock = 2048, kPayload = 0x10000;
  struct Case {
    const char* what;
    std::optional<Region> a, b;
    qlonglong written;
  };
  const Case cases[] = {
      {"one region from offset 0", std::nullopt, std::nullopt, kBlock + kPayload},
      {"one region after the signature block", Region{kBlock, 0, kPayload}, std::nullopt, kPayload},
      {"the lower of two regions after the signature block", Region{kBlock + 0x4000, 0x4000, kPayload - 0x4000},
       Region{kBlock, 0, 0x4000}, kPayload},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    useBench({benchBridge("a", 61)});
    FwImageRecipe recipe;
    recipe.chipCode = protocol::kSeriesChipCode[protocol::findChipModel(2)->series];
    recipe.major = 2;
    recipe.minor = 1;
    recipe.regionA = c.a;
    recipe.regionB = c.b;
    normal_ = QString::fromStdString(images_.image("regions.bin", recipe, kPayload));
    ASSERT_TRUE(runUpdate(selectAll(), fwRun(kStepFw, false)));
    EXPECT_TRUE(outcome(0).pass) << outcome(0).reason.toStdString();
    EXPECT_EQ(outcome(0).fwVersion, "2.1.0");
    EXPECT_EQ(progress(0, 257), c.written);
    EXPECT_EQ(progress(0), c.written);
    TearDown();
    outcomes_.clear();
  }
}

// Bridges that share an IC id and hold no track id cannot be told apart
// when one comes back from a restart. A parallel run refuses them before
// any step, naming each other; the bridge it can tell apart runs.
TEST_F(FwRunTest, AParallelRunRefusesBridgesWithOneIcIdAndNoTrackId) {
  sim::BridgeConfig a = benchBridge("a", 71), b = benchBridge("b", 72);
  a.icId = b.icId = 0x5530BEEF;
  useBench({a, b, benchBridge("c", 73)});
  makeImages();
  // As a search leaves a bridge whose track id it could not read.
  for (size_t i = 0; i < 2; ++i) devices()[i].setUserData(Dlist::KEY_TRACK_ID, uint32_t{0});
  ASSERT_TRUE(runUpdate(selectAll(), fwRun(kStepFw | kStepPg, true)));
  const std::string paths[2] = {devices()[0].userDataString(Dlist::KEY_DEVICE_PATH),
                                devices()[1].userDataString(Dlist::KEY_DEVICE_PATH)};
  for (size_t i = 0; i < 2; ++i) {
    const DeviceRunResult r = outcome(i);
    EXPECT_FALSE(r.pass);
    EXPECT_EQ(r.step, "parallel run");
    EXPECT_TRUE(r.reason.contains(QString::fromStdString(paths[i] + " cannot be told apart from " + paths[1 - i])))
        << r.reason.toStdString();
    EXPECT_TRUE(r.reason.contains("the same IC id 0x5530BEEF and no track id")) << r.reason.toStdString();
    EXPECT_EQ(r.doneSteps, 0u);
    EXPECT_EQ(r.fwVersion, "1.0.0") << "nothing was written";
  }
  EXPECT_TRUE(outcome(2).pass) << outcome(2).reason.toStdString();
}

QString readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
}

// Every step on Opal drives, serial and parallel; the first drive has its
// MBR shadow in effect, so it is cleaned (and the bridge restarted once
// more) before the format. Each device leaves its exact CSV line.
TEST_F(FwRunTest, EveryStepOnEveryBridgeWithTheCsvLog) {
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    std::vector<sim::BridgeConfig> bridges = {benchBridge("a", 41), benchBridge("b", 42), benchBridge("c", 43)};
    for (sim::BridgeConfig& b : bridges) b.opal.present = true;
    bridges[0].opal.lockingActive = true;
    bridges[0].opal.mbrEnabled = true;
    useBench(bridges);
    makeImages();
    QFwUpdateData data = fwRun(kStepAll, parallel);
    data.settings.IsoSel = QString::fromStdString(images_.write("cd.iso", std::vector<uint8_t>(0x10000, 0x5A)));
    data.settings.ImgSel = QString::fromStdString(images_.write("disk.img", std::vector<uint8_t>(0x8000, 0xA5)));
    data.settings.DiskPartition = "MBR";
    data.settings.DiskFormat = "NTFS";
    data.settings.DiskVolLabel = "Batch";
    const std::string preload = dir_.file("preload");
    std::filesystem::create_directories(preload + "/sub");
    std::ofstream(preload + "/sub/a.txt") << "a";
    data.settings.PreloadSel = QString::fromStdString(preload);
    ASSERT_TRUE(runUpdate(selectAll(), data));
    const QString date = QDate::currentDate().toString("M/d/yyyy");
    std::set<QString> serials;
    for (size_t i = 0; i < 3; ++i) {
      const DeviceRunResult r = outcome(i);
      EXPECT_TRUE(r.pass) << r.step.toStdString() << ": " << r.reason.toStdString();
      EXPECT_EQ(r.doneSteps, kStepAll);
      EXPECT_EQ(bench().medium(i).volume.label, "Batch");
      EXPECT_TRUE(std::filesystem::exists(bench().volumeFolder(i) + "/sub/a.txt"));
      serials.insert(r.serial);
      EXPECT_EQ(readAll(dir_.path().c_str() + QString("/csv_log/") + r.serial + ".csv").toStdString(),
                ("Date,Product,Serial Number,Read Device FW Version,MP Write FW Version,FW Update Result,PG Result,"
                "Burn CDROM Result,Disk Format Result,Preload Result,Write MBR Result\n" +
                    date + "," + data.panel.product + "," + r.serial + ",0,2.1.0,Pass,Pass,Pass,Pass,Pass,Pass\n").toStdString());
    }
    // Firmware 2.1.0 takes the short product string.
    EXPECT_EQ(data.panel.product, "KX5530 NVMe bri");
    EXPECT_EQ(serials.size(), 3u);
    TearDown();
    outcomes_.clear();
  }
}

// Each device leaves a log of its own: one given a serial under that serial
// (as its page carries it), one given none (its firmware step failed before
// the page step, or the run has no page step) under a name no other log
// has. No log replaces another, not even that of the device before it.
TEST_F(FwRunTest, EveryDeviceLeavesALogOfItsOwn) {
  struct Case {
    const char* what;
    uint32_t steps;
    bool parallel;
    int failing;   // the bridge whose firmware step fails; -1 none
    int noSerial;  // logs of devices given no serial
  } cases[] = {
      {"one after another, the second fails before its page", kStepFw | kStepPg, false, 1, 1},
      {"in parallel, the first fails before its page", kStepFw | kStepPg, true, 0, 1},
      {"no page step", kStepFw, false, -1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    useBench({benchBridge("a", 41), benchBridge("b", 42), benchBridge("c", 43)});
    makeImages();
    if (c.failing >= 0) {
      sim::FaultSpec fault;
      fault.kind = sim::FaultSpec::Kind::CorruptRead;
      fault.command = 0x92;  // memory reads: the flash read-back
      fault.count = -1;
      bench().bridge(size_t(c.failing)).addFault(fault);
    }
    const QDir logs(QString::fromStdString(dir_.file("csv_log")));
    QDir(logs).removeRecursively();
    ASSERT_TRUE(runUpdate(selectAll(), fwRun(c.steps, c.parallel)));
    EXPECT_EQ(logs.entryList({"*.csv"}, QDir::Files).size(), 3) << logs.entryList().join(' ').toStdString();
    EXPECT_EQ(logs.entryList({"no-serial_*.csv"}, QDir::Files).size(), c.noSerial);
    for (size_t i = 0; i < 3; ++i) {
      const DeviceRunResult r = outcome(i);
      EXPECT_EQ(r.pass, int(i) != c.failing) << i << ": " << r.reason.toStdString();
      if (!(r.doneSteps & kStepPg)) continue;
      const QString log = readAll(logs.filePath(r.serial + ".csv"));
      EXPECT_TRUE(log.endsWith("," + r.serial + ",0,2.1.0,Pass,Pass\n")) << log.toStdString();
    }
    TearDown();
    outcomes_.clear();
  }
}

// A CD-ROM image is checked against the flash before anything is written:
// one that would run past the flash end, or over the normal firmware's
// range, fails the device and leaves the bridge booting its firmware.
TEST_F(FwRunTest, CdRomImagePastTheFlashOrOverTheFirmwareIsRefused) {
  struct Case {
    const char* what;
    uint32_t address;
    size_t length;
    const char* expect;
  } cases[] = {
      {"past the flash end", 0x100000, 0x180000, "does not fit"},
      {"over the firmware", 0x10000, 0x10000, "would overwrite the firmware in flash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    useBench({benchBridge("a", 51, "flash")});
    makeImages();
    QFwUpdateData data = fwRun(kStepFw | kStepIso, false);
    data.panel.has_cdrom_cfg = true;
    for (int b = 0; b < 4; ++b) data.panel.cdrom_cfg[1 + b] = uint8_t(c.address >> (8 * b));
    data.settings.IsoSel = QString::fromStdString(images_.write("cd.iso", std::vector<uint8_t>(c.length, 0x5A)));
    ASSERT_TRUE(runUpdate(selectAll(), data));
    const DeviceRunResult r = outcome(0);
    EXPECT_FALSE(r.pass);
    EXPECT_TRUE(r.reason.contains(c.expect)) << r.reason.toStdString();
    EXPECT_TRUE(r.reason.contains("cd.iso")) << r.reason.toStdString();
    EXPECT_EQ(status(0), "FAIL");
    TearDown();
    outcomes_.clear();
  }
}

// A second run on a bridge the first one programmed: only when the bridge
// already runs the image from its flash does the firmware step leave it as
// it is (no restart, no flash write). Anything that differs (a byte of the
// flash, the boot block, the version it runs) or --rewrite-all sends it
// through the boot ROM as before, and it ends running the image.
TEST_F(FwRunTest, ARerunLeavesABridgeThatRunsTheImageAsItIs) {
  struct Case {
    const char* what;
    std::function<void(sim::Bridge&, const std::vector<uint8_t>& image)> change;
    bool rewriteAll;
    bool restarts;
    bool flashWritten;
    bool golden = false;
    bool newerImage = false;  // the second run brings 2.2.0
  };
  const auto makeNewerImage = [this] {
    FwImageRecipe recipe;
    recipe.chipCode = protocol::kSeriesChipCode[protocol::findChipModel(2)->series];
    recipe.major = 2;
    recipe.minor = 2;
    return QString::fromStdString(images_.image("newer.bin", recipe, 0x30000));
  };
  const Case cases[] = {
      {"nothing differs", [](sim::Bridge&, const std::vector<uint8_t>&) {}, false, false, false},
      {"nothing differs, rewrite all", [](sim::Bridge&, const std::vector<uint8_t>&) {}, true, true, true},
      {"one byte of the flash", [](sim::Bridge& b, const std::vector<uint8_t>&) { b.flash()[0x12345] ^= 0x40; }, false,
       true, true},
      {"golden mode, nothing differs", [](sim::Bridge&, const std::vector<uint8_t>&) {}, false, false, false, true},
      {"golden mode, one byte of the golden image",
       [](sim::Bridge& b, const std::vector<uint8_t>&) { b.flash()[0x100900] ^= 0x40; }, false, true, true, true},
      {"one byte of the boot block", [](sim::Bridge& b, const std::vector<uint8_t>&) { b.paramWindow()[200] ^= 1; },
       false, true, false},
      // Flash and boot block hold the image, but the bridge has not
      // restarted since: it still runs the version before.
      {"not booted yet",
       [](sim::Bridge& b, const std::vector<uint8_t>& image) {
         std::copy(image.begin(), image.end(), b.flash().begin());
         std::copy(image.begin(), image.begin() + 2048, b.paramWindow().begin());
       },
       false, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    useBench({benchBridge("a", 81)});
    makeImages();
    QFwUpdateData first = fwRun(kStepFw, false);
    if (c.golden) {
      first.settings.UpdateSettings |= kRunGolden;
      first.settings.FwGoldenBinSel = golden_;
    }
    ASSERT_TRUE(runUpdate(selectAll(), first));
    ASSERT_TRUE(outcome(0).pass) << outcome(0).reason.toStdString();
    outcomes_.clear();

    QFwUpdateData again = first;
    if (c.newerImage) again.settings.FwFlashBinSel = makeNewerImage();
    if (c.rewriteAll) again.settings.UpdateSettings |= kRunRewriteAll;
    QFile file(again.settings.FwFlashBinSel);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const std::vector<uint8_t> image(bytes.begin(), bytes.end());
    sim::Bridge& bridge = bench().bridge(0);
    c.change(bridge, image);
    bridge.clearTrace();
    ASSERT_TRUE(runUpdate(selectAll(), again));

    // Vendor writes (0xE3): restart 0x30; set write address 0x10 in the
    // flash window (0x20000000 up).
    int restarts = 0, flashWrites = 0;
    for (const sim::TraceEntry& e : bench().bridge(0).trace()) {
      if (e.cdb.size() < 16 || e.cdb[0] != 0xE3) continue;
      const uint32_t param = e.cdb[8] | e.cdb[9] << 8 | e.cdb[10] << 16 | uint32_t(e.cdb[11]) << 24;
      if (e.cdb[4] == 0x30) ++restarts;
      if (e.cdb[4] == 0x10 && (param & 0xF0000000) == 0x20000000) ++flashWrites;
    }
    EXPECT_TRUE(outcome(0).pass) << outcome(0).reason.toStdString();
    EXPECT_EQ(restarts > 0, c.restarts) << restarts;
    EXPECT_EQ(flashWrites > 0, c.flashWritten) << flashWrites;
    EXPECT_EQ(outcome(0).fwVersion, c.newerImage ? "2.2.0" : "2.1.0");
    EXPECT_EQ(progress(0), progress(0, 257));
    const std::vector<uint8_t>& window = bench().bridge(0).paramWindow();
    EXPECT_TRUE(std::equal(window.begin(), window.begin() + 2048, image.begin())) << "boot block of the image";
    TearDown();
    outcomes_.clear();
  }
}

}  // namespace
