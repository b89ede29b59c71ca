// Runs with only the configuration page step: the page, the serial numbers
// handed out, the table and the CSV log.
#include <QDate>
#include <QFile>
#include <fstream>
#include <set>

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
