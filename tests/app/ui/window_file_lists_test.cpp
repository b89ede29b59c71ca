// The window's file lists follow their folders: a file that leaves and
// comes back is listed again without the operator touching the folder.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QTest>

#include "mainwindow.h"
#include "ui_fixture.h"
#include "ui_mainwindow.h"

namespace {

using WindowFileListsTest = WindowTest;

TEST_F(WindowFileListsTest, TheIsoListFollowsTheImageLeavingAndComingBack) {
  QFile("line.iso").open(QIODevice::WriteOnly);
  MainWindow& w = start();
  ui().actionView_iso->trigger();
  w.on_device_select_comboBox_currentIndexChanged(0);  // the rows shown are listed
  ASSERT_TRUE(QTest::qWaitFor([&] { return ui().iso_sel_comboBox->currentText() == "line.iso"; }, 5000));

  ASSERT_TRUE(QFile::remove("line.iso"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ui().iso_sel_comboBox->count() == 0; }, 5000));
  QFile("line.iso").open(QIODevice::WriteOnly);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ui().iso_sel_comboBox->currentText() == "line.iso"; }, 5000));
  QFile("other.iso").open(QIODevice::WriteOnly);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ui().iso_sel_comboBox->count() == 2; }, 5000));
  EXPECT_EQ(ui().iso_sel_comboBox->currentText(), "line.iso");
}

}  // namespace
