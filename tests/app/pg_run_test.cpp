// Runs with only the configuration page step: the page, the serial numbers
// handed out, the table and the CSV log.
#include <QDate>
#include <QFile>
#include <fstream>
#include <set>

#include "conf_panel_load.h"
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
  // The file advanced by four; the devices hold 000002 .. 000005, each once.
  const QString cfg = readAll(data.settings.CfgSel);
  EXPECT_TRUE(cfg.contains("SERIAL = \"KX5530+000005\"")) << cfg.toStdString();
  const QString date = QDate::currentDate().toString("M/d/yyyy");
  for (int n = 2; n <= 5; ++n) {
    const QString serial = QString("KX5530+%1").arg(n, 6, 10, QChar('0'));
    const QString csv = readAll(dir_.path().c_str() + QString("/csv_log/") + serial + ".csv");
    // The device's own firmware version (the bench runs 1.0.0); no image written.
    EXPECT_EQ(csv, "Date,Product,Serial Number,Read Device FW Version,MP Write FW Version,PG Result\n" + date +
                       ",KX5530 NVMe bridge," + serial + ",1.0.0,0,Pass\n");
    serials.insert(serial);
  }
  EXPECT_EQ(serials.size(), 4u);
}

}  // namespace
