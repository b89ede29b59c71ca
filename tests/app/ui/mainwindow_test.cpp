// The real window on the simulated bench, offscreen: start-up, search,
// run start checks, settings and lock across restarts, the device report.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "lock_password.h"
#include "log_capture.h"
#include "mainwindow.h"
#include "ui_fixture.h"
#include "ui_mainwindow.h"

namespace {

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, StartUpShowsSettingsAndViewAndTheBenchsBridges) {
  MainWindow& w = start();
  EXPECT_EQ(w.windowTitle(), "Kavora Batchline Dada Zeze [v1.15.0.0711]");
  EXPECT_EQ(visibleMenus(), (QStringList{"Settings", "View"}));
  for (QAction* hidden : {ui().actionUpdate_Serial, ui().actionUpdate_Parallel, ui().actionBinNM,
                          ui().actionBinGD, ui().actionDisconn_Force_USB2})
    EXPECT_FALSE(hidden->isVisible()) << hidden->text().toStdString();
  EXPECT_TRUE(ui().actionUpdate_Parallel->isChecked());
  EXPECT_TRUE(ui().bin_normal_comboBox->isVisible());  // the only file row shown at first start
  EXPECT_FALSE(ui().cfg_comboBox->isVisible());
  EXPECT_FALSE(ui().iso_sel_comboBox->isVisible());
  EXPECT_EQ(ui().treeView->model()->rowCount(), 4);
  const int entries = ui().device_select_comboBox->count();
  ASSERT_GE(entries, 4);
  if (entries == 5) {
    EXPECT_EQ(ui().device_select_comboBox->itemText(0), "All Devices");
  }
  EXPECT_TRUE(QFile::exists("tests_ui.ini"));
}

TEST_F(MainWindowTest, IsoAndImageRowsExcludeEachOther) {
  start();
  ui().actionView_img->trigger();
  ui().actionWrite_MBR->setChecked(true);
  ui().actionView_iso->trigger();
  EXPECT_FALSE(ui().actionView_img->isChecked());
  EXPECT_TRUE(ui().iso_sel_comboBox->isVisible());
  EXPECT_FALSE(ui().img_sel_comboBox->isVisible());
  EXPECT_FALSE(ui().actionWrite_MBR->isChecked());  // hiding the Image row unchecks "Write MBR"
}

TEST_F(MainWindowTest, MissingFirmwareRefusesTheRunAndStartsNothing) {
  MainWindow& w = start();
  QSignalSpy started(&w, &MainWindow::start_update);
  BoxCatcher boxes;
  ui().actionUpdate->trigger();
  EXPECT_EQ(boxes.texts, QStringList{"No firmware bin file."});
  EXPECT_TRUE(started.isEmpty());
  EXPECT_FALSE(w.Button_isLocked());
}

TEST_F(MainWindowTest, RunLocksItsControlsBeforeItStartsAndRefusesASecondStart) {
  MainWindow& w = start();
  ui().actionStep_Fwupdate->setChecked(false);
  ui().actionStep_PG->setChecked(false);
  QSignalSpy started(&w, &MainWindow::start_update);
  ui().actionUpdate->trigger();
  EXPECT_TRUE(w.Button_isLocked());
  EXPECT_FALSE(ui().actionUpdate->isEnabled());
  ui().actionUpdate->activate(QAction::Trigger);  // a second F6 before the controller answers
  w.on_actionUpdate_triggered();
  EXPECT_EQ(started.size(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w.runInProgress(); }, 20000));
  EXPECT_FALSE(w.Button_isLocked());
}

TEST_F(MainWindowTest, SettingsSurviveARestart) {
  start();
  ui().actionView_iso->trigger();
  ui().actionGen_csv->setChecked(true);
  ui().actionStep_PG->setChecked(false);
  ui().actionWrite_UUID->setChecked(true);
  window_.reset();  // the exit stores the settings
  start();
  EXPECT_TRUE(ui().actionView_iso->isChecked());
  EXPECT_TRUE(ui().iso_sel_comboBox->isVisible());
  EXPECT_TRUE(ui().actionGen_csv->isChecked());
  EXPECT_FALSE(ui().actionStep_PG->isChecked());
  EXPECT_TRUE(ui().actionWrite_UUID->isChecked());
  QSettings file("tests_ui.ini", QSettings::IniFormat);
  EXPECT_EQ(file.value("UpdateSettings").toUInt() & (1u << 9), 0u);
  EXPECT_EQ(file.value("PGSettings").toUInt() & 1u, 1u);
}

// With its row shown, the configuration list follows the device like the
// firmware lists, so a stored choice is listed at start and kept.
TEST_F(MainWindowTest, StoredConfigurationChoiceIsListedAndSurvivesARestart) {
  QDir().mkpath("configure");
  // Names of no chip model: every device's list keeps them.
  for (const char* name : {"line_a.cfg", "line_b.cfg"}) QFile(path(QString("configure/") + name)).open(QIODevice::WriteOnly);
  MainWindow& w = start();
  ui().actionView_cfg->trigger();
  w.on_device_select_comboBox_currentIndexChanged(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ui().cfg_comboBox->count() == 2; }, 5000));
  ui().cfg_comboBox->setCurrentText("line_b.cfg");
  window_.reset();
  start();
  EXPECT_EQ(ui().cfg_comboBox->currentText(), "line_b.cfg");
  QSettings file("tests_ui.ini", QSettings::IniFormat);
  EXPECT_EQ(file.value("CfgSel").toString(), "configure/line_b.cfg");
}

TEST_F(MainWindowTest, StoredPasswordStartsLockedAndUnlockReenablesEverything) {
  {
    QSettings lock("Kavora_Batchline_Vivi.ini", QSettings::IniFormat);
    lock.setValue("UI_LOCK/key", encryptLockPassword("Secret", kPhrases));
  }
  MainWindow& w = start();
  EXPECT_FALSE(ui().bin_normal_comboBox->isEnabled());
  EXPECT_FALSE(ui().binNM_folder_toolButton->isEnabled());
  EXPECT_TRUE(ui().device_select_comboBox->isEnabled());
  EXPECT_TRUE(ui().device_search_toolButton->isEnabled());
  EXPECT_FALSE(ui().actionStep_PG->isEnabled());
  EXPECT_FALSE(ui().actionView_iso->isEnabled());
  EXPECT_TRUE(ui().actionUI_Lock->isEnabled());
  EXPECT_TRUE(ui().actionEdit_UILock_Password->isEnabled());
  EXPECT_EQ(ui().actionUI_Lock->text(), "UI Unlock");
  EXPECT_TRUE(ui().actionUpdate->isEnabled());  // runs may still start
  w.Button_setLock(true);                        // a search: the lock does not open its button
  w.UI_lock(true);
  EXPECT_FALSE(ui().device_search_toolButton->isEnabled());
  w.Button_setLock(false);
  w.UI_lock(false);
  EXPECT_TRUE(ui().actionStep_PG->isEnabled());
  EXPECT_TRUE(ui().actionSave_settings->isEnabled());
  EXPECT_TRUE(ui().actionView_fwflash->isEnabled());
  EXPECT_TRUE(ui().bin_normal_comboBox->isEnabled());
}

// A locked window says so (title, lock sign) and its statistics cannot be
// reset; unlocking takes both back and leaves the rest of the title alone.
TEST_F(MainWindowTest, LockedWindowShowsItAndKeepsTheStatisticsReset) {
  {
    QSettings lock("Kavora_Batchline_Vivi.ini", QSettings::IniFormat);
    lock.setValue("UI_LOCK/key", encryptLockPassword("Secret", kPhrases));
  }
  MainWindow& w = start();
  auto* sign = w.statusBar()->findChild<QLabel*>("uiLock_label");
  ASSERT_NE(sign, nullptr);
  EXPECT_TRUE(sign->isVisible());
  EXPECT_TRUE(w.windowTitle().endsWith(" [UI locked]")) << w.windowTitle().toStdString();
  ui().actionMP_Analyse->setChecked(true);  // as the start-up does when the file says so
  w.on_actionMP_Analyse_triggered();
  w.statistics().update_MPtable_result(true);
  auto* reset = w.statistics().findChild<QPushButton*>("statistic_reset_pushButton");
  EXPECT_FALSE(reset->isEnabled());
  {
    BoxCatcher yes(QMessageBox::Yes);
    reset->click();
    w.statistics().askReset();
    EXPECT_TRUE(yes.texts.isEmpty());
  }
  EXPECT_EQ(w.statistics().Total, 1u);

  w.setWindowTitle(w.windowTitle() + " - line 3");  // something else in the title meanwhile
  w.UI_lock(false);
  EXPECT_FALSE(sign->isVisible());
  EXPECT_EQ(w.windowTitle(), "Kavora Batchline Dada Zeze [v1.15.0.0711] - line 3");
  EXPECT_TRUE(reset->isEnabled());
  w.UI_lock(true);
  w.UI_lock(true);
  EXPECT_EQ(w.windowTitle(), "Kavora Batchline Dada Zeze [v1.15.0.0711] - line 3 [UI locked]");
}

// All three files of the window damaged at once: it starts, with defaults
// and the statistics from 0, still locked by the password it cannot read.
TEST_F(MainWindowTest, StartsOverDamagedSettingsStatisticsAndLockFiles) {
  const std::pair<const char*, const char*> files[] = {
      {"tests_ui.ini", "UpdateSettings=abc\nViewSettings=@Variant(\\0\nCfgSel"},
      {"APP_NAME.ini", "[MP_STATISTIC]\nTotal=x\nPass=7\n"},
      {"Kavora_Batchline_Vivi.ini", "[UI_LOCK]\nkey=0123abc\nserialnum=two\n"},
  };
  for (const auto& f : files) folder_.write(f.first, f.second);
  LogCapture log;
  MainWindow& w = start();
  EXPECT_EQ(ui().treeView->model()->rowCount(), 4);
  EXPECT_TRUE(ui().actionStep_Fwupdate->isChecked());  // the default steps
  EXPECT_TRUE(ui().actionStep_PG->isChecked());
  EXPECT_TRUE(ui().actionMP_Analyse->isChecked());
  EXPECT_EQ(w.statistics().Total, 0u);
  EXPECT_FALSE(ui().bin_normal_comboBox->isEnabled());  // locked
  window_.reset();  // the exit stores the settings again
  for (const char* file : {"tests_ui.ini", "APP_NAME.ini", "Kavora_Batchline_Vivi.ini"})
    EXPECT_EQ(log.count(file), 1u) << file << "\n" << log.joined();
}

TEST_F(MainWindowTest, DeviceReportListsEveryDeviceAndIsSaved) {
  MainWindow& w = start();
  ui().actionDevice_Inf->trigger();
  ASSERT_TRUE(w.dumpView().isVisible());
  const QString report = w.dumpView().report();
  EXPECT_EQ(report.count("Device : "), 4);
  EXPECT_TRUE(report.contains("Disconn_ForceUSB2 : "));
  EXPECT_TRUE(w.dumpView().saveTo(path("report.txt")));
  QFile saved("report.txt");
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly | QIODevice::Text));
  EXPECT_EQ(QString::fromUtf8(saved.readAll()), report);
  BoxCatcher boxes;
  EXPECT_FALSE(w.dumpView().saveTo("/proc/no/such/report.txt"));
  EXPECT_EQ(boxes.texts, QStringList{"Save /proc/no/such/report.txt failed!"});
}

}  // namespace
