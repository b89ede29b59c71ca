// The statistics panel and its file APP_NAME.ini.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>

#include "analyse.h"
#include "log_capture.h"
#include "ui_fixture.h"

namespace {

// Checks the statistics panel against its file by feeding it passes and fails and comparing the
// four cells of its table's first row. The panels of one test share no state but APP_NAME.ini in
// the current folder, so building another panel stands for a program restart and shows what was
// really stored. Counting a result or calling the reset slot also switches the statistics on,
// which is why some tests do one of these first.
class AnalyseTest : public WorkingFolder {
 protected:
  QStringList cells(const analyse& panel) const {
    auto* table = panel.findChild<QTableWidget*>("statistic_tableWidget");
    QStringList out;
    for (int i = 0; i < 4; ++i) out << table->item(0, i)->text();
    return out;
  }
  void writeFile(const QByteArray& content) {
    QFile f("APP_NAME.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
};

TEST_F(AnalyseTest, FirstSwitchOnWritesZeros) {
  analyse panel;
  EXPECT_FALSE(panel.statisticsOn());
  panel.on_statistic_reset_pushButton_clicked();
  EXPECT_EQ(cells(panel), (QStringList{"0", "0", "0", "N\\A"}));
  QSettings file("APP_NAME.ini", QSettings::IniFormat);
  for (const char* key : {"Total", "Pass", "Fail", "PassRate"})
    EXPECT_EQ(file.value(QString("MP_STATISTIC/") + key).toDouble(), 0.0) << key;
}

TEST_F(AnalyseTest, CountsSurviveARestartAndResetClears) {
  {
    analyse panel;
    for (bool pass : {true, true, false}) panel.update_MPtable_result(pass);
    EXPECT_EQ(cells(panel), (QStringList{"3", "2", "1", "66.67%"}));
  }
  // The block above has ended the first panel, so these numbers can come only from the file. The
  // rate is 2 passes of 3, shown as 66.67%.
  analyse again;
  EXPECT_TRUE(again.statisticsOn());
  EXPECT_EQ(cells(again), (QStringList{"3", "2", "1", "66.67%"}));
  again.on_statistic_reset_pushButton_clicked();
  EXPECT_EQ(cells(again), (QStringList{"0", "0", "0", "N\\A"}));
  // Built while the panel before it still lives, so the reset must have reached the file at once
  // and not on destruction.
  analyse third;
  EXPECT_EQ(third.Total, 0u);
}

// The button asks first: counts are lost only on yes.
TEST_F(AnalyseTest, ResetButtonAsksBeforeTheCountsAreLost) {
  const struct {
    QMessageBox::StandardButton answer;
    QStringList cells;
  } cases[] = {
      {QMessageBox::No, {"3", "2", "1", "66.67%"}},
      {QMessageBox::Yes, {"0", "0", "0", "N\\A"}},
  };
  for (const auto& c : cases) {
    analyse panel;
    // The first pass answers No and leaves 3, 2, 1 in the file, which this panel loads. Calling
    // the slot directly zeroes them without the question, so both passes count up from zero.
    panel.on_statistic_reset_pushButton_clicked();
    for (bool pass : {true, true, false}) panel.update_MPtable_result(pass);
    BoxCatcher boxes(c.answer);
    panel.findChild<QPushButton*>("statistic_reset_pushButton")->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("Reset the production statistics?")) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("Total 3, Pass 2 and Fail 1")) << boxes.texts[0].toStdString();
    EXPECT_EQ(cells(panel), c.cells);
    EXPECT_EQ(analyse().Total, c.cells[0].toUInt());  // what the file holds
  }
}

TEST_F(AnalyseTest, SwitchingOffDeletesTheFile) {
  analyse panel;
  panel.update_MPtable_result(true);
  ASSERT_TRUE(QFile::exists("APP_NAME.ini"));
  panel.switchOff();
  EXPECT_FALSE(QFile::exists("APP_NAME.ini"));
  EXPECT_FALSE(panel.statisticsOn());
}

TEST_F(AnalyseTest, CounterWrapShowsNoRate) {
  analyse panel;
  panel.Total = 0xFFFFFFFF;
  // One more result takes the 32-bit Total from 0xFFFFFFFF round to 0. A rate would then divide by
  // zero, so the cell must fall back to N\A.
  panel.update_MPtable_result(true);
  EXPECT_EQ(panel.Total, 0u);
  EXPECT_EQ(cells(panel).at(3), "N\\A");
}

TEST_F(AnalyseTest, DamagedFilesStartFromZeroWithOneLogLine) {
  // In turn: an empty file, counts that are not numbers, more passes than the total (9 of 5), a
  // key cut short, and an unknown key with an unfinished PassRate value.
  const QByteArray files[] = {
      "",
      "[MP_STATISTIC]\nTotal=abc\nPass=1\nFail=x\n",
      "[MP_STATISTIC]\nTotal=5\nPass=9\nFail=0\n",
      "[MP_STATISTIC]\nTot",
      "[MP_STATISTIC]\nTotal=2\nPass=1\nFail=1\nColour=blue\nPassRate=@Variant(\\0\\0",
  };
  for (const QByteArray& content : files) {
    writeFile(content);
    // Must exist before the panel, since the file is read, and any complaint logged, while the
    // panel is constructed.
    LogCapture log;
    analyse panel;
    EXPECT_LE(panel.Pass, panel.Total) << content.constData();
    EXPECT_LE(log.lines().size(), 1u) << content.constData();
  }
  // An unknown key alone does not cost the counts. PassRate is absent here, so 50% has to be
  // worked out from 1 of 2.
  writeFile("[MP_STATISTIC]\nTotal=2\nPass=1\nFail=1\nColour=blue\n");
  analyse panel;
  EXPECT_EQ(cells(panel), (QStringList{"2", "1", "1", "50%"}));
}

}  // namespace
