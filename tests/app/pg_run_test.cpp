// Runs with only the configuration page step: the page, the serial numbers
// handed out, the table and the CSV log.
#include <QDate>
#include <QFile>
#include <fstream>
#include <set>

#include "bridge/fw_image_builder.h"
#include "conf_panel_load.h"
#include "sim/bridge.h"
#include "workflow_fixture.h"

namespace {

QString readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return QString::fromUtf8(file.readAll());
}

class PgRunTest : public WorkflowTest {
 protected:
  QFwUpdateData pgOnly(bool parallel) {
    QFwUpdateData data;
    data.settings.setSteps(kStepPg);
    if (parallel) data.settings.UpdateSettings |= kRunParallel;
    data.settings.PGSettings |= kPgIncrementSerial;
    data.settings.CSV = kCsvGenerate;
    data.settings.CfgSel = cfgCopy();
    EXPECT_EQ(loadConfPanelValues(data.settings.CfgSel, QString(), &data.panel), 0);
    return data;
  }
};

TEST_F(PgRunTest, ParallelWorkersGetConsecutiveSerialsAndEachLeavesItsCsv) {
  useBench();
  const QFwUpdateData data = pgOnly(true);
  ASSERT_TRUE(runUpdate(selectAll(), data));
  std::set<QString> serials;
  for (size_t i = 0; i < devices().size(); ++i) {
    const QString path = QString::fromStdString(bench().devicePath(i));
    EXPECT_TRUE(outcomes_[path].pass) << path.toStdString() << " " << outcomes_[path].reason.toStdString();
    EXPECT_EQ(status(i), "PASS");
    EXPECT_EQ(progress(i), 1);
    EXPECT_EQ(progress(i, 257), 1);
  }
  // The file advanced by four; the devices hold 000002 .. 000005, each once,
  // and each log names the serial as the device's page carries it.
  const QString cfg = readAll(data.settings.CfgSel);
  EXPECT_TRUE(cfg.contains("SERIAL = \"KX5530+000005\"")) << cfg.toStdString();
  const QString date = QDate::currentDate().toString("M/d/yyyy");
  for (int n = 2; n <= 5; ++n) {
    const QString serial = QString("KX5530%1").arg(n, 6, 10, QChar('0'));
    const QString csv = readAll(dir_.path().c_str() + QString("/csv_log/") + serial + ".csv");
    // The device's own firmware version (the bench runs 1.0.0); no image written.
    EXPECT_EQ(csv, "Date,Product,Serial Number,Read Device FW Version,MP Write FW Version,PG Result\n" + date +
                       ",KX5530 NVMe bridge," + serial + ",1.0.0,0,Pass\n");
    serials.insert(serial);
  }
  EXPECT_EQ(serials.size(), 4u);
}

struct RefusedCfgCase {
  const char* name;
  std::string cfg;
  uint32_t fwMinor;     // the normal image is 1.fwMinor.12; 0: no image chosen
  std::string problem;  // the failure after "<cfg path>:"
};

class PgRefusedCfgTest : public PgRunTest, public ::testing::WithParamInterface<RefusedCfgCase> {};

// Each device fails at the page step with the file, line and key; no page
// reaches a device and the file's serial is not advanced.
TEST_P(PgRefusedCfgTest, EveryDeviceFailsBeforeAnythingIsWritten) {
  const RefusedCfgCase& c = GetParam();
  useBench();
  QFwUpdateData data = pgOnly(true);
  {
    std::ofstream out(data.settings.CfgSel.toStdString(), std::ios::binary | std::ios::trunc);
    out << c.cfg;
  }
  if (c.fwMinor != 0) {
    FwImageRecipe recipe;
    recipe.major = 1;
    recipe.minor = c.fwMinor;
    recipe.patch = 12;
    data.settings.FwFlashBinSel = QString::fromStdString(images_.image("normal.bin", recipe, 0x1000));
  }
  std::vector<std::vector<uint8_t>> pagesBefore;
  for (size_t i = 0; i < bench().bridgeCount(); ++i) pagesBefore.push_back(bench().bridge(i).paramWindow());
  ASSERT_TRUE(runUpdate(selectAll(), data));
  const QString expected = data.settings.CfgSel + ":" + QString::fromStdString(c.problem);
  for (size_t i = 0; i < bench().bridgeCount(); ++i) {
    const DeviceRunResult& r = outcomes_[QString::fromStdString(bench().devicePath(i))];
    EXPECT_FALSE(r.pass);
    EXPECT_EQ(status(i), "FAIL");
    EXPECT_TRUE(r.reason.contains(expected)) << r.reason.toStdString();
    EXPECT_EQ(bench().bridge(i).paramWindow(), pagesBefore[i]) << "bridge " << i;
  }
  EXPECT_EQ(readAll(data.settings.CfgSel).toStdString(), c.cfg);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PgRefusedCfgTest,
    ::testing::Values(
        RefusedCfgCase{"SerialTooLongForTheFirmware", "VID = 0x1234\nSERIAL = \"KX5530ABCDEFGH+000001\"\n", 27,
                       "2: SERIAL: the serial number KX5530ABCDEFGH000001 has 20 characters; the device's "
                       "field holds 15 and a cut serial would repeat on every device"},
        RefusedCfgCase{"QuotedVid", "VID = \"0x1234\"\nSERIAL = \"SN+0001\"\n", 0,
                       "1: VID: \"0x1234\" is not a number (decimal, 0x hexadecimal or a yes/no word)"},
        RefusedCfgCase{"SerialMissing", "VID = 0x1234\nSERI", 0,
                       " SERIAL: missing; the serial number cannot be advanced"}),
    [](const ::testing::TestParamInfo<RefusedCfgCase>& info) { return info.param.name; });

// Bar-code mode writes the scanned serial the file holds. Without one (the
// file's serial is empty) every device fails its page step and nothing is
// written: no page, no log named after an empty serial.
TEST_F(PgRunTest, BarcodeModeWithoutAScannedSerialWritesNoPage) {
  useBench();
  QFwUpdateData data = pgOnly(false);
  data.settings.PGSettings = kPgBarcode;
  QString text = readAll(data.settings.CfgSel);
  text.replace("SERIAL = \"KX5530+000001\"", "SERIAL = \"\"");
  {
    QFile cfg(data.settings.CfgSel);
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cfg.write(text.toUtf8());
  }
  std::vector<std::vector<uint8_t>> before;
  for (size_t i = 0; i < devices().size(); ++i) before.push_back(bench().bridge(i).paramWindow());
  ASSERT_TRUE(runUpdate(selectAll(), data));
  for (size_t i = 0; i < devices().size(); ++i) {
    const DeviceRunResult& r = outcomes_[QString::fromStdString(bench().devicePath(i))];
    EXPECT_FALSE(r.pass);
    EXPECT_EQ(r.step, "configuration page");
    EXPECT_TRUE(r.reason.contains("No serial number scanned")) << r.reason.toStdString();
    EXPECT_EQ(bench().bridge(i).paramWindow(), before[i]) << "a page was written on bridge " << i;
  }
  EXPECT_FALSE(QFile::exists(dir_.path().c_str() + QString("/csv_log/.csv")));
  EXPECT_EQ(readAll(data.settings.CfgSel), text);
}

}  // namespace
