// While a worker waits for its restarted bridge to come back, the row
// says so with the seconds left, in place of a progress that stands still;
// the note goes when the wait ends, whether the bridge came back or not.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <map>

#include "bridge/fw_image_builder.h"
#include "bridge/ic_model.h"
#include "mainwindow.h"
#include "qfwupdate.h"
#include "table_roles.h"
#include "treestyledelegate.h"
#include "ui_fixture.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kModel = 7;  // the bridges kx5530b() makes

// A normal image of the bridges' chip series, into the working folder.
void writeNormalImage() {
  FwImageRecipe recipe;
  for (const IcModel& m : ic_model_table())
    if (m.model_id == kModel) recipe.chipCode = series_chip_code(ICSeries(m).series());
  recipe.major = 3;
  const std::vector<uint8_t> bytes = buildFwImage(recipe, patternPayload(0x4000, 1));
  QFile file("normal.bin");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

class BridgeWaitTest : public WindowTest {
 protected:
  // The firmware step alone, normal binary mode, over selector entry `entry`;
  // records every wait note each row showed, in order, until the run ends.
  std::map<int, std::vector<QVariant>> runAndWatch(int entry) {
    std::map<int, std::vector<QVariant>> notes;
    auto* model = ui().treeView->model();
    const QMetaObject::Connection watch = QObject::connect(
        model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex&, const QVector<int>& roles) {
          if (from.column() != 1 || (!roles.isEmpty() && !roles.contains(kRoleBridgeWaitSeconds))) return;
          const QVariant note = from.data(kRoleBridgeWaitSeconds);
          std::vector<QVariant>& seen = notes[from.row()];
          if (seen.empty() || seen.back() != note) seen.push_back(note);
          if (note.isValid() && !shownText.count(from.row()))
            shownText[from.row()] = TreeStyleDelegate::progressText(from);
        });
    ui().device_select_comboBox->setCurrentIndex(entry);
    ui().actionUpdate->trigger();
    EXPECT_TRUE(window_->runInProgress());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->runInProgress(); }, 120000));
    QObject::disconnect(watch);
    return notes;
  }
  void chooseFirmwareOnly() {
    ui().actionStep_PG->setChecked(false);
    ui().actionStep_Fwupdate->setChecked(true);
    ui().actionBinNM->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui().bin_normal_comboBox->currentText() == "normal.bin"; }, 5000));
  }
  QString status(int row) { return ui().treeView->model()->index(row, 2).data().toString(); }
  std::map<int, QString> shownText;  // the progress cell's text at its first note
};

TEST_F(BridgeWaitTest, TheRowCountsDownTheWaitForItsRestartedBridge) {
  sim::BridgeConfig slow = kx5530b("slow", 91);
  slow.restart.delayMs = 1500;
  sim::BridgeConfig gone = kx5530b("gone", 92);
  gone.restart.neverReturns = true;
  useBridges({slow, gone});
  writeNormalImage();
  MainWindow& w = start();
  chooseFirmwareOnly();
  ASSERT_EQ(ui().device_select_comboBox->itemText(0), "All Devices");

  // A slow bridge: the note stands from the start of each wait (the whole
  // time-out left) until the bridge is back.
  w.controller()->setRestartWaitSeconds(600);  // never reached, however loaded the machine
  std::map<int, std::vector<QVariant>> notes = runAndWatch(1);
  EXPECT_EQ(status(0), "PASS");
  ASSERT_FALSE(notes[0].empty());
  EXPECT_EQ(notes[0].front(), QVariant(600));
  EXPECT_FALSE(notes[0].back().isValid());
  EXPECT_FALSE(ui().treeView->model()->index(0, 1).data(kRoleBridgeWaitSeconds).isValid());
  EXPECT_EQ(shownText[0], "waiting for the bridge to return, 600 s left");

  // A bridge that never comes back: the seconds count down to the end.
  w.controller()->setRestartWaitSeconds(3);
  shownText.clear();
  notes = runAndWatch(2);
  EXPECT_EQ(status(1), "FAIL");
  std::vector<int> seconds;
  for (const QVariant& note : notes[1])
    if (note.isValid()) seconds.push_back(note.toInt());
  ASSERT_GE(seconds.size(), 2u) << "the count did not move";
  EXPECT_EQ(seconds.front(), 3);
  for (size_t i = 1; i < seconds.size(); ++i) EXPECT_LT(seconds[i], seconds[i - 1]);
  EXPECT_FALSE(notes[1].back().isValid());
  EXPECT_TRUE(notes[0].empty()) << "a row outside the run shows no wait";
}

}  // namespace
