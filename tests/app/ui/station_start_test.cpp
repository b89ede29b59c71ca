// The window and its station: the station's name in the title, the
// check's problems shown once at start-up, and what `batchline` reads of
// the station's settings before the window opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>

#include "log_capture.h"
#include "mainwindow.h"
#include "platform/bridge_usb_ids.h"
#include "qtbridge/socket_names.h"
#include "station_start.h"
#include "ui_mainwindow.h"
#include "ui_fixture.h"

namespace {

class StationStartTest : public WorkingFolder {};

TEST_F(StationStartTest, BatchlineTakesTheNameAndTheIdsFromTheStationsSettings) {
  QDir(path("root")).mkpath("etc/batchline");
  QFile file(path("root/etc/batchline/station.conf"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("name = Line 3\nusb-ids = 1A2B:5530 1d6b:0104\nsockets = 1-1.2=B2\n");
  file.close();
  // The name and the problems come back in the result, while the USB ids and socket labels go into
  // process-wide settings that are read through their own functions.
  const StationStart start = prepareStation(station::StationPaths(path("root").toStdString()));
  EXPECT_EQ(start.name, "Line 3");
  // The ids are kept in lower case: 1A2B:5530 in the file becomes 1a2b:5530 here.
  EXPECT_EQ(platform::bridgeUsbIds(), (std::vector<std::string>{"1a2b:5530", "1d6b:0104"}));
  EXPECT_EQ(Dlist::portLabelled("B2"), "1-1.2");  // the rows name their sockets
  // The fixture does not restore the labels or the USB ids, so the test clears both itself;
  // otherwise later tests in this process would inherit them.
  Dlist::setSocketLabels({});
  // This folder is no set-up station: the group, the rule, the programs...
  EXPECT_TRUE(start.problems.filter("PROBLEM  rule file /etc/udev/rules.d/70-batchline.rules is missing").size() == 1)
      << start.problems.join('\n').toStdString();
  platform::setBridgeUsbIds({});
}

class StationWindowTest : public WindowTest {};

TEST_F(StationWindowTest, TheTitleNamesTheStationAndProblemsAreShownOnce) {
  // Built directly and not through start(), which passes no StationStart.
  MainWindow window(0, nullptr, nullptr, LockPhrases{"k", "i"},
                    StationStart{"Line 3, station A", {"PROBLEM  udev is not running; fix: sudo systemctl start "
                                                       "systemd-udevd"},
                                {},
                                false});
  EXPECT_EQ(window.windowTitle(), "Kavora Batchline Dada Zeze [v1.15.0.0711] - Line 3, station A");
  const auto boxes = window.findChildren<QMessageBox*>("stationCheckBox");
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0]->isVisible());
  // A box that is not modal leaves the window usable while the problems are on view. BoxCatcher
  // would not close it, as that looks for modal boxes only.
  EXPECT_FALSE(boxes[0]->isModal());
  EXPECT_TRUE(boxes[0]->text().contains("PROBLEM  udev is not running; fix: sudo systemctl start systemd-udevd"));

  // Without a StationStart the title has no station suffix and no box is made.
  MainWindow plain(0, nullptr, nullptr, LockPhrases{"k", "i"});
  EXPECT_EQ(plain.windowTitle(), "Kavora Batchline Dada Zeze [v1.15.0.0711]");
  EXPECT_TRUE(plain.findChildren<QMessageBox*>("stationCheckBox").isEmpty());
}

// The simulated bench's four bridges are on USB, yet none is listed.
TEST_F(StationWindowTest, ADamagedSettingsFileLetsNoDeviceBeTakenForABridge) {
  QDir(path("root")).mkpath("etc/batchline");
  QFile file(path("root/etc/batchline/station.conf"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("usb-ids = 1a2b:5530\nusb-id = abcd:1234\n");
  file.close();
  LogCapture log;
  const StationStart found = prepareStation(station::StationPaths(path("root").toStdString()));
  EXPECT_EQ(found.problems, QStringList{"PROBLEM  " + path("root/etc/batchline/station.conf") +
                                        " line 2: unknown key 'usb-id' (known: name, usb-ids, group, "
                                        "records-database, sockets, serial-source); fix: correct that line"});
  EXPECT_EQ(log.count("line 2: unknown key 'usb-id'"), 1u) << log.joined();
  // Has to follow prepareStation(), as the first search uses the ids in force at that time. It
  // returns after the search has ended, so zero rows is a final result and not an early look.
  start();
  EXPECT_EQ(ui().treeView->model()->rowCount(), 0);
  platform::setBridgeUsbIds({});
}

}  // namespace
