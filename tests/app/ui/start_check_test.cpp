// Starting a run that cannot do its work: the window refuses it with one
// message naming the step and the file, before anything is written, and
// the statistics, which count device results only, stay as they were.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "mainwindow.h"
#include "sample_cfgs.h"
#include "ui_fixture.h"
#include "ui_mainwindow.h"

namespace {

class StartCheckTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    useBridges({kx5530b("a", 71), kx5530b("b", 72)});
    QDir().mkpath("configure");
    start();
    ui().actionStep_Fwupdate->setChecked(false);
    ui().actionStep_PG->setChecked(true);
    ui().actionMP_Analyse->setChecked(true);
    emit ui().actionMP_Analyse->triggered(true);
    window_->statistics().update_MPtable_result(true);  // an earlier device
  }
  void listConfigurations() {
    emit window_->search_QDir_files(Dlist::DLIST_SEL(), {FT_CFG});
    QTest::qWait(0);
  }
  // F6 refused: the one message it showed; nothing started or counted.
  QString refusal() {
    QSignalSpy started(window_.get(), &MainWindow::start_update);
    BoxCatcher boxes;
    ui().actionUpdate->trigger();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(window_->runInProgress());
    EXPECT_EQ(window_->statistics().Total, 1u);
    EXPECT_EQ(window_->statistics().Fail, 0u);
    EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join('|').toStdString();
    return boxes.texts.value(0);
  }
};

TEST_F(StartCheckTest, PageStepWithoutAConfigurationFileIsRefused) {
  ui().actionView_cfg->setChecked(false);
  EXPECT_EQ(refusal(), "configuration page: no configuration file selected (View, File Select, Configure shows the list).");
  ui().actionView_cfg->setChecked(true);
  listConfigurations();
  ASSERT_EQ(ui().cfg_comboBox->count(), 0);
  EXPECT_EQ(refusal(), "configuration page: no configuration file selected.");
}

// Files listed but unusable when F6 is pressed: the library's own check
// of each step's files refuses the start.
TEST_F(StartCheckTest, UnusableFilesOfTheSelectedStepsAreNamed) {
  std::filesystem::copy_file(testsupport::sampleCfgFolder() / "KX5530.cfg", "configure/KX5530.cfg");
  ui().actionView_cfg->setChecked(true);
  listConfigurations();
  ASSERT_EQ(ui().cfg_comboBox->currentText(), "KX5530.cfg");

  // The ISO leaves the folder after it was listed, before the list followed.
  ui().actionView_iso->trigger();
  QFile("a.iso").open(QIODevice::WriteOnly);
  emit window_->search_QDir_files(Dlist::DLIST_SEL(), {FT_ISO});
  ASSERT_EQ(ui().iso_sel_comboBox->currentText(), "a.iso");
  ui().actionBurn_CDROM->setChecked(true);
  ASSERT_TRUE(QFile::remove("a.iso"));
  const QString iso = refusal();
  EXPECT_TRUE(iso.startsWith("The run cannot start: CD-ROM image: ")) << iso.toStdString();
  EXPECT_TRUE(iso.contains("a.iso: cannot read the CD-ROM image")) << iso.toStdString();
  ui().actionBurn_CDROM->setChecked(false);

  // A configuration file that is not one: the page step's own check of
  // its values refuses it.
  QFile broken("configure/KX5530.cfg");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
  broken.write("\xff\xfe not = [ a configuration\n");
  broken.close();
  const QString cfg = refusal();
  EXPECT_EQ(cfg,
            "The run cannot start: configuration page: configure/KX5530.cfg: SERIAL: missing; the serial number "
            "cannot be advanced")
      << cfg.toStdString();
}

}  // namespace
