// Which socket each device table row is: the station's socket label first
// in the row's name (the USB port path where it has none), and the socket
// and Linux names in the row's tool tip, details and the device report.
#include <gtest/gtest.h>

#include <QLabel>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include "mainwindow.h"
#include "qtbridge/socket_names.h"
#include "row_details.h"
#include "row_result.h"
#include "ui_fixture.h"
#include "ui_mainwindow.h"

namespace {

// The default bench: four bridges on USB ports 1-1.1, 1-1.2, 1-1.4 and 1-3,
// disks 1 to 4 (/dev/sdb to /dev/sde).
class RowNamesTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Dlist::setSocketLabels({{"1-1.2", "B2"}, {"1-3", "D4"}});
  }
  void TearDown() override {
    WindowTest::TearDown();
    Dlist::setSocketLabels({});
  }
  QModelIndex at(int row, int column = 0) { return ui().treeView->model()->index(row, column); }
};

TEST_F(RowNamesTest, EachRowNamesItsSocketFirstAndItsLinuxNamesInItsToolTip) {
  MainWindow& w = start();
  ASSERT_EQ(ui().treeView->model()->rowCount(), 4);
  const QStringList prefixes{"[1-1.1] KX KX5530 Bridge #0", "[B2] KX KX5530 Bridge #1", "[1-1.4] KX KX5530 Bridge #2",
                             "[D4] KX KX5530 Bridge #3"};
  for (int row = 0; row < 4; ++row) EXPECT_EQ(at(row).data().toString(), prefixes[row]) << row;
  const QString tip = at(1).data(Qt::ToolTipRole).toString();
  EXPECT_EQ(tip, "Socket B2 (USB port 1-1.2)\n/dev/sg2\n/dev/sdc\n"
                 "/dev/disk/by-path/pci-0000:00:14.0-usb-0:1.2:1.0-scsi-0:0:0:0");
  EXPECT_TRUE(at(0).data(Qt::ToolTipRole).toString().startsWith("Socket 1-1.1\n/dev/sg1\n"));

  // A result keeps the names below it; the details show them.
  RowResult result;
  result.device = at(1).data().toString();
  result.step = "configuration page";
  result.reason = "Pg failed.";
  result.time = QDateTime::currentDateTime();
  setRowResult(static_cast<QStandardItemModel*>(ui().treeView->model())->itemFromIndex(at(1)), result);
  EXPECT_TRUE(at(1, 2).data(Qt::ToolTipRole).toString().startsWith("FAIL at configuration page: Pg failed.\n"));
  EXPECT_TRUE(at(1, 2).data(Qt::ToolTipRole).toString().endsWith("\n\n" + tip));
  const QRect row = ui().treeView->visualRect(at(1, 2));
  QTest::mouseClick(ui().treeView->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  QTest::mouseDClick(ui().treeView->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  ASSERT_NE(w.rowDetailsWindow(), nullptr);
  EXPECT_EQ(w.rowDetailsWindow()->findChild<QLabel*>("rowDetails_socket_label")->text(), "B2 (USB port 1-1.2)");
  EXPECT_EQ(w.rowDetailsWindow()->findChild<QLabel*>("rowDetails_linuxNames_label")->text(),
            "/dev/sg2\n/dev/sdc\n/dev/disk/by-path/pci-0000:00:14.0-usb-0:1.2:1.0-scsi-0:0:0:0");

  ui().actionDevice_Inf->trigger();
  const QString report = w.dumpView().report();
  EXPECT_TRUE(report.contains("Device : [B2] KX KX5530 Bridge #1\nLinux : /dev/sg2 /dev/sdc /dev/disk/by-path/"))
      << report.toStdString();
  EXPECT_TRUE(report.contains("Device : [1-1.1] KX KX5530 Bridge #0\n")) << report.toStdString();
}

}  // namespace
