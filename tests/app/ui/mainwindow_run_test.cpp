// Whole production runs from the real window, offscreen, on a simulated
// bench: what the table, the statistics, the CSV log and the configuration
// file show afterwards, and closing the window while a run goes on.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <filesystem>

#include "mainwindow.h"
#include "page_serial.h"
#include "platform/host.h"
#include "platform/sim_host.h"
#include "sim/bridge.h"
#include "qfwupdate.h"
#include "row_details.h"
#include "row_result.h"
#include "sample_cfgs.h"
#include "ui_fixture.h"
#include "ui_mainwindow.h"

namespace {

sim::BridgeConfig bridge(const std::string& name, uint32_t track) { return kx5530b(name, track); }

// The memory write data command (vendor command 0x11) fails in the driver:
// the bridge answers every query but its configuration page cannot be written.
sim::BridgeConfig brokenWrites(const std::string& name, uint32_t track) {
  sim::BridgeConfig c = bridge(name, track);
  sim::FaultSpec fault;
  fault.kind = sim::FaultSpec::Kind::DriverError;
  fault.code = 1117;
  fault.command = 0x11;
  fault.count = -1;
  c.faults.push_back(fault);
  return c;
}

QString readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
}

class WindowRunTest : public WindowTest {
 protected:
  // The configuration page step from configure/KX5530.cfg with advancing
  // serials, the CSV log and the statistics on; no firmware step.
  void prepareStation() {
    QDir().mkpath("configure");
    std::filesystem::copy_file(testsupport::sampleCfgFolder() / "KX5530.cfg", "configure/KX5530.cfg");
  }
  void chooseSteps(bool parallel) {
    ui().actionStep_Fwupdate->setChecked(false);
    ui().actionStep_PG->setChecked(true);
    ui().actionSerial_inc->setChecked(true);
    ui().actionGen_csv->setChecked(true);
    (parallel ? ui().actionUpdate_Parallel : ui().actionUpdate_Serial)->setChecked(true);
    ui().actionMP_Analyse->setChecked(true);
    emit ui().actionMP_Analyse->triggered(true);
    ui().actionView_cfg->setChecked(true);
    // What the configuration row's folder button does after its dialog.
    emit window_->search_QDir_files(Dlist::DLIST_SEL(), {FT_CFG});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui().cfg_comboBox->currentText() == "KX5530.cfg"; }, 5000));
  }
  QString cell(int row, int column) {
    return ui().treeView->model()->index(row, column).data(Qt::DisplayRole).toString();
  }
  QStringList statuses() {
    QStringList out;
    for (int row = 0; row < ui().treeView->model()->rowCount(); ++row) out << cell(row, 2);
    return out;
  }
  QString toolTip(int row, int column) {
    return ui().treeView->model()->index(row, column).data(Qt::ToolTipRole).toString();
  }
  bool dimmed(int row) { return ui().treeView->model()->index(row, 0).data(kRowDimmedRole).toBool(); }
  // The colour drawn inside the status badge of `row`, left of its text.
  QColor badgeColour(int row) {
    const QRect cell = ui().treeView->visualRect(ui().treeView->model()->index(row, 2));
    const QImage shot = ui().treeView->viewport()->grab().toImage();
    return shot.pixelColor(cell.left() + 6, cell.center().y());
  }
  void runOver(int selectorEntry) {
    ui().device_select_comboBox->setCurrentIndex(selectorEntry);
    ui().actionUpdate->trigger();
    ASSERT_TRUE(window_->runInProgress());
  }
  void waitForTheRunsEnd() { ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->runInProgress(); }, 30000)); }
  QString detail(const char* name) { return window_->rowDetailsWindow()->findChild<QLabel*>(name)->text(); }
};

TEST_F(WindowRunTest, ParallelRunOverFourBridgesShowsResultsCountsThemWritesCsvsAndAdvancesTheSerial) {
  useBridges({bridge("a", 21), bridge("b", 22), brokenWrites("c", 23), bridge("d", 24)});
  prepareStation();
  MainWindow& w = start();
  ASSERT_EQ(ui().device_select_comboBox->currentText(), "All Devices");
  chooseSteps(true);
  QSignalSpy results(w.controller(), &QFwUpdate::Device_result);
  ui().actionUpdate->trigger();
  ASSERT_TRUE(w.runInProgress());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.runInProgress(); }, 30000));

  // The table in search order: the third bridge failed, the others passed.
  EXPECT_EQ(statuses(), (QStringList{"PASS", "PASS", "FAIL", "PASS"}));
  for (int row = 0; row < 4; ++row) EXPECT_EQ(cell(row, 3), "1.0.0") << row;
  EXPECT_EQ(w.statistics().Total, 4u);
  EXPECT_EQ(w.statistics().Pass, 3u);
  EXPECT_EQ(w.statistics().Fail, 1u);
  ASSERT_EQ(results.size(), 4);

  // Each passing device left the CSV file of its serial; the file holds the
  // last serial handed out.
  QStringList serials;
  for (const QList<QVariant>& r : results) {
    const DeviceRunResult result = r.at(0).value<DeviceRunResult>();
    if (!result.pass) {  // the operator reads which device and which file
      EXPECT_EQ(result.step, "configuration page");
      EXPECT_TRUE(result.reason.contains(result.devicePath)) << result.reason.toStdString();
      EXPECT_TRUE(result.reason.contains("KX5530.cfg")) << result.reason.toStdString();
      const QString shown = w.statusBar()->currentMessage();
      EXPECT_TRUE(shown.startsWith(result.devicePath + ": FAIL at configuration page: ")) << shown.toStdString();
      EXPECT_TRUE(shown.contains("KX5530.cfg")) << shown.toStdString();
      continue;
    }
    serials << result.serial;
    EXPECT_TRUE(QFile::exists("csv_log/" + result.serial + ".csv")) << result.serial.toStdString();
  }
  serials.sort();
  EXPECT_EQ(serials.size(), 3);
  EXPECT_EQ(serials.removeDuplicates(), 0);
  const QString cfg = readAll("configure/KX5530.cfg");
  EXPECT_FALSE(cfg.contains("SERIAL = \"KX5530+000001\"")) << cfg.toStdString();
  EXPECT_TRUE(cfg.contains("SERIAL = \"KX5530+00000")) << cfg.toStdString();
  // The devices report their serials as their pages carry them (no "+").
  const QString last = cfg.section("SERIAL = \"", 1).section('"', 0, 0).remove('+');
  for (const QString& serial : serials) EXPECT_GE(last, serial);
  // The panel was reloaded from the file after the run.
  EXPECT_FALSE(w.Button_isLocked());
}

// The reason of a FAIL stays with its row, whatever the status bar shows
// later: as the row's tool tip and in the details the row opens.
TEST_F(WindowRunTest, AFailedRowKeepsItsStepReasonFileAndTime) {
  useBridges({bridge("a", 41), brokenWrites("c", 42)});
  prepareStation();
  MainWindow& w = start();
  chooseSteps(true);
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  runOver(0);
  waitForTheRunsEnd();
  const QDateTime after = QDateTime::currentDateTime().addSecs(1);
  ASSERT_EQ(statuses(), (QStringList{"PASS", "FAIL"}));
  w.statusBar()->showMessage("a later message");

  for (int column = 0; column < 4; ++column) {
    const QString tip = toolTip(1, column);
    EXPECT_TRUE(tip.startsWith("FAIL at configuration page: Pg failed.")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("\nFile: configure/KX5530.cfg\n")) << tip.toStdString();
    EXPECT_TRUE(toolTip(0, column).startsWith("PASS\n")) << toolTip(0, column).toStdString();
  }

  EXPECT_EQ(w.rowDetailsWindow(), nullptr);
  const QRect failedRow = ui().treeView->visualRect(ui().treeView->model()->index(1, 2));
  // The view takes a double click on the row it was pressed on.
  QTest::mouseClick(ui().treeView->viewport(), Qt::LeftButton, Qt::NoModifier, failedRow.center());
  QTest::mouseDClick(ui().treeView->viewport(), Qt::LeftButton, Qt::NoModifier, failedRow.center());
  ASSERT_NE(w.rowDetailsWindow(), nullptr);
  EXPECT_TRUE(w.rowDetailsWindow()->isVisible());
  EXPECT_TRUE(detail("rowDetails_device_label").startsWith(cell(1, 0))) << detail("rowDetails_device_label").toStdString();
  EXPECT_EQ(detail("rowDetails_result_label"), "FAIL");
  EXPECT_EQ(detail("rowDetails_step_label"), "configuration page");
  EXPECT_TRUE(detail("rowDetails_reason_label").startsWith("Pg failed.")) << detail("rowDetails_reason_label").toStdString();
  EXPECT_EQ(detail("rowDetails_file_label"), "configure/KX5530.cfg");
  const QDateTime shown = QDateTime::fromString(detail("rowDetails_time_label"), "yyyy-MM-dd HH:mm:ss");
  EXPECT_TRUE(shown >= before && shown <= after) << detail("rowDetails_time_label").toStdString();
}

// Old results are never read as current: a run clears the rows it
// includes as it starts and dims, but keeps, the rows it leaves out.
TEST_F(WindowRunTest, ARunClearsItsRowsAndDimsTheOthers) {
  useBridges({bridge("a", 51), bridge("b", 52), brokenWrites("c", 53)});
  prepareStation();
  start();
  chooseSteps(true);
  ASSERT_EQ(ui().device_select_comboBox->itemText(0), "All Devices");
  runOver(0);
  waitForTheRunsEnd();
  ASSERT_EQ(statuses(), (QStringList{"PASS", "PASS", "FAIL"}));

  runOver(3);  // the third bridge alone
  EXPECT_EQ(statuses(), (QStringList{"PASS", "PASS", ""}));
  EXPECT_EQ(ui().treeView->model()->index(2, 1).data(Qt::UserRole).toInt(), 0);
  // Its result is gone; which bridge it is stays.
  EXPECT_EQ(toolTip(2, 2), "Socket 1-3\n/dev/sg3\n/dev/sdd\n/dev/disk/by-path/pci-0000:00:14.0-usb-0:3:1.0-scsi-0:0:0:0");
  EXPECT_EQ((std::vector<bool>{dimmed(0), dimmed(1), dimmed(2)}), (std::vector<bool>{true, true, false}));
  waitForTheRunsEnd();
  EXPECT_EQ(statuses(), (QStringList{"PASS", "PASS", "FAIL"}));
  EXPECT_TRUE(toolTip(0, 2).startsWith("PASS")) << "a row left out keeps its result";
  EXPECT_TRUE(toolTip(2, 2).startsWith("FAIL at ")) << toolTip(2, 2).toStdString();
  // Drawn faint: the left-out PASS badge is not the full green, the FAIL is full red.
  EXPECT_NE(badgeColour(0), QColor("#06B025"));
  EXPECT_EQ(badgeColour(2), QColor("red"));

  runOver(0);
  EXPECT_EQ(statuses(), (QStringList{"", "", ""}));
  EXPECT_EQ((std::vector<bool>{dimmed(0), dimmed(1), dimmed(2)}), (std::vector<bool>{false, false, false}));
  waitForTheRunsEnd();
  EXPECT_EQ(badgeColour(0), QColor("#06B025"));
}

// Closing during a run and answering yes: the device at work finishes its
// step, the devices after it never start, every one ends FAIL "cancelled",
// and the window closes once the worker has ended.
TEST_F(WindowRunTest, ClosingDuringARunCancelsTheRestAndClosesWhenTheWorkersEnd) {
  std::vector<sim::BridgeConfig> bench;
  for (uint32_t i = 0; i < 4; ++i) {
    bench.push_back(bridge("slow " + std::to_string(i), 31 + i));
    bench.back().timing.commandLatencyUs = 2000;  // each step takes a moment
    bench.back().timing.quickFormatMs = 3000;
  }
  useBridges(bench);
  prepareStation();
  MainWindow& w = start();
  chooseSteps(false);  // one device after another
  ui().actionStep_Disk->setChecked(true);
  QSignalSpy results(w.controller(), &QFwUpdate::Device_result);
  ui().actionUpdate->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return statuses().contains("UPDATING"); }, 10000));

  {
    BoxCatcher no(QMessageBox::No);
    w.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !no.texts.isEmpty(); }, 5000));
  }
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.runInProgress());

  BoxCatcher yes(QMessageBox::Yes);
  w.close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
  ASSERT_EQ(yes.texts.size(), 1);
  EXPECT_TRUE(yes.texts[0].startsWith("A production run is in progress."));
  EXPECT_FALSE(w.runInProgress());

  ASSERT_EQ(results.size(), 4);
  int started = 0;
  for (const QList<QVariant>& r : results) {
    const DeviceRunResult result = r.at(0).value<DeviceRunResult>();
    EXPECT_FALSE(result.pass) << result.devicePath.toStdString();
    EXPECT_EQ(result.reason, "cancelled") << result.devicePath.toStdString();
    if (result.step != "not started") ++started;
  }
  EXPECT_EQ(started, 1);  // the device at work when the operator said yes
  EXPECT_EQ(statuses(), (QStringList{"FAIL", "FAIL", "FAIL", "FAIL"}));
  EXPECT_EQ(w.statistics().Total, 1u);  // devices never started are not counted
}


// Bar-code mode: a run starts only with a scanned serial, and for one
// device unless the serial advances; nothing is written before. With one
// scanned and one device chosen, the serial goes into the file and onto
// that device's page, and its log is named after it.
TEST_F(WindowRunTest, BarcodeModeRunsOnlyWithAScannedSerialForOneDevice) {
  useBridges({bridge("a", 21), bridge("b", 22)});
  prepareStation();
  MainWindow& w = start();
  chooseSteps(false);
  ui().actionSerial_inc->setChecked(false);
  ui().actionSerial_barcode->setChecked(true);
  auto* scanned = w.findChild<QLineEdit*>("Serial_lineEdit");
  ASSERT_NE(scanned, nullptr);
  const QString cfgBefore = readAll("configure/KX5530.cfg");
  const auto choose = [&](int entry) {
    ui().device_select_comboBox->setCurrentIndex(entry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui().cfg_comboBox->currentText() == "KX5530.cfg"; }, 5000));
  };

  struct Case {
    const char* scanned;
    int entry;  // 0 "All Devices", 1 the first bridge
    const char* refusal;
  } cases[] = {
      {"", 0, "No serial number scanned."},
      {"SCAN-0001", 0, "One scanned serial number is for one device: select one device."},
      {"", 1, "No serial number scanned."},
      {"   ", 1, "No serial number scanned."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.scanned + "' on entry " + std::to_string(c.entry));
    choose(c.entry);
    scanned->setText(c.scanned);
    BoxCatcher boxes;
    ui().actionUpdate->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, 5000));
    EXPECT_EQ(boxes.texts, QStringList{c.refusal});
    EXPECT_FALSE(w.runInProgress());
    EXPECT_EQ(readAll("configure/KX5530.cfg"), cfgBefore);
  }
  EXPECT_FALSE(QDir("csv_log").exists());

  choose(1);
  scanned->setText("SCAN-0001");
  ui().actionUpdate->trigger();
  ASSERT_TRUE(w.runInProgress());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.runInProgress(); }, 30000));
  EXPECT_TRUE(readAll("configure/KX5530.cfg").contains("SERIAL = \"SCAN-0001\""));
  auto& bench = dynamic_cast<platform::SimHost&>(platform::host());
  QStringList carried;
  for (size_t i = 0; i < bench.bridgeCount(); ++i) {
    const std::vector<uint8_t>& window = bench.bridge(i).paramWindow();
    carried << QString::fromStdString(serialOnPage({window.begin() + 2048, window.end()}, "SCAN"));
  }
  EXPECT_EQ(carried.count("SCAN-0001"), 1) << carried.join(',').toStdString();
  EXPECT_TRUE(QFile::exists("csv_log/SCAN-0001.csv"));
}

}  // namespace
