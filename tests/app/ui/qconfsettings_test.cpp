// The parameter panel against configuration files in the working folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <chrono>
#include <string>
#include <thread>

#include "bridge/fw_image_builder.h"
#include "platform/file_lock.h"
#include "qconfsettings.h"
#include "ui_fixture.h"

namespace {

// Runs the parameter panel against real configuration files: a test writes a file, loads it with
// qconfFile_cfg_changed, edits line edits found by object name, saves with qconfFile_cfg_saved and
// compares the bytes on disk. The load has to come first, because a save goes only into the file
// loaded last. kCfg is the usual starting content. Some tests also change the file between load
// and save, once from a second thread that holds the file's lock.
const char kCfg[] =
    "VID = 0x1a2b\n"
    "PID = 4660\n"
    "MANUFACTURE = \"Maker\"\n"
    "PRODUCT = \"Bridge\"\n"
    "SERIAL = \"SN+0007\"\n"
    "SCSI_VENDOR = \"VEND\"\n"
    "SCSI_PRODUCT = \"PROD\"\n";

class QConfSettingsTest : public WorkingFolder {
 protected:
  // The file is opened by its bare name but path(name) is returned, so the fixture's folder must
  // be the current directory. The QFile closes on return, so the content is on disk before the
  // panel reads it.
  QString write(const char* name, const QByteArray& content) {
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path(name);
  }
  QByteArray read(const char* name) {
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  // findChild gives null for an unknown object name, so the names used here must match those of
  // the panel's widgets.
  QLineEdit* field(const char* name) { return panel_.findChild<QLineEdit*>(name); }
  QConfSettings panel_;
};

TEST_F(QConfSettingsTest, ShowsTheFileAndWritesBackInTheSameKinds) {
  const QString cfg = write("a.cfg", kCfg);
  panel_.qconfFile_cfg_changed(cfg, "", false);
  EXPECT_EQ(field("VID_lineEdit")->text(), "1a2b");
  // Ids are shown in hexadecimal whatever the file uses: decimal 4660 is 0x1234, while 0x1a2b only
  // loses its prefix.
  EXPECT_EQ(field("PID_lineEdit")->text(), "1234");
  EXPECT_EQ(field("Manufacture_lineEdit")->text(), "Maker");
  EXPECT_EQ(field("Serial_lineEdit")->text(), "SN+0007");
  EXPECT_FALSE(field("Disk_IPS_lineEdit")->isEnabled());  // no DISK_IPS_THRES in the file
  EXPECT_FALSE(field("bcdDevice_lineEdit")->isEnabled());
  field("Manufacture_lineEdit")->setText("Other");
  field("PID_lineEdit")->setText("zz");
  panel_.qconfFile_cfg_saved(cfg);
  const QByteArray written = read("a.cfg");
  EXPECT_TRUE(written.contains("MANUFACTURE = \"Other\"")) << written.constData();
  EXPECT_TRUE(written.contains("VID = 0x1a2b")) << written.constData();
  // "zz" is no hexadecimal number and is stored as 0. The key was decimal in the file and stays
  // so; the line break in the pattern rules out "0x0".
  EXPECT_TRUE(written.contains("PID = 0\n")) << written.constData();
  EXPECT_FALSE(written.contains("DISK_IPS_THRES")) << written.constData();
}

// Firmware before x.20 keeps 15 characters of the product name on the page
// and the panel shows those; the file keeps what the user wrote, and a save
// rewrites only the line of the field the operator changed.
TEST_F(QConfSettingsTest, SaveKeepsWhatThePanelShowsCutAndEveryUntouchedByte) {
  // CRLF ends, odd spacing, a trailing remark, upper-case hex digits and an unknown key: a save
  // that rebuilt the lines from parsed values would lose some of these.
  const QByteArray before =
      "; station cfg\r\n"
      "PRODUCT = \"KX5530 NVMe bridge\" ; full name\r\n"
      "MANUFACTURE = \"Maker\"\r\n"
      "VID   =   0x1A2B\r\n"
      "NOTE = keep this line\r\n"
      "SERIAL = \"SN+0007\"\r\n"
      "; last line\r\n";
  const QString cfg = write("a.cfg", before);
  FwImageRecipe old;
  // Version 1.19 is below x.20, which brings in the 15-character limit.
  old.major = 1;
  old.minor = 19;
  const std::vector<uint8_t> image = buildFwImage(old, std::vector<uint8_t>(0x1000, 0x5A));
  const QString fw = write("old.bin", QByteArray(reinterpret_cast<const char*>(image.data()), int(image.size())));
  panel_.qconfFile_cfg_changed(cfg, fw, false);
  // The full name has 18 characters; the first 15 end at "bri".
  EXPECT_EQ(field("Product_lineEdit")->text(), "KX5530 NVMe bri");
  field("Manufacture_lineEdit")->setText("Other");
  panel_.qconfFile_cfg_saved(cfg);
  // The expected file is the original with one quoted value swapped, so the comparison covers the
  // uncut product name too.
  QByteArray after(before);
  after.replace("\"Maker\"", "\"Other\"");
  EXPECT_EQ(read("a.cfg"), after);
}

TEST_F(QConfSettingsTest, SavesOnlyIntoTheFileItLoaded) {
  const QString good = write("good.cfg", kCfg);
  const QString other = write("other.cfg", "VID = 0x0001\n");
  panel_.qconfFile_cfg_changed(good, "", false);
  panel_.qconfFile_cfg_saved(other);  // another file than the one shown
  EXPECT_EQ(read("other.cfg"), QByteArray("VID = 0x0001\n"));

  const QString missing = path("missing.cfg");
  panel_.qconfFile_cfg_changed(missing, "", false);  // a failed load keeps the texts ...
  EXPECT_EQ(field("Manufacture_lineEdit")->text(), "Maker");
  panel_.qconfFile_cfg_saved(missing);  // ... but they belong to no file now
  panel_.qconfFile_cfg_saved(good);
  EXPECT_FALSE(QFile::exists("missing.cfg"));
  EXPECT_EQ(read("good.cfg"), QByteArray(kCfg));
}

TEST_F(QConfSettingsTest, SerialAdvancedSinceTheLoadIsNotRolledBack) {
  const QString cfg = write("a.cfg", kCfg);
  panel_.qconfFile_cfg_changed(cfg, "", false);
  QByteArray advanced(kCfg);
  advanced.replace("SN+0007", "SN+0009");  // a run advanced it meanwhile
  write("a.cfg", advanced);
  panel_.qconfFile_cfg_saved(cfg);
  EXPECT_TRUE(read("a.cfg").contains("SERIAL = \"SN+0009\""));
  // The save also brings the panel up to date: its values now hold the serial found in the file.
  EXPECT_EQ(panel_.values().serial, "SN+0009");
  field("Serial_lineEdit")->setText("NEW+0001");  // typed by the operator: written
  panel_.qconfFile_cfg_saved(cfg);
  EXPECT_TRUE(read("a.cfg").contains("SERIAL = \"NEW+0001\""));
}

// Another station holds the file's lock while it advances the serial: the
// save waits for it and keeps the advance instead of writing the old serial.
TEST_F(QConfSettingsTest, SaveWaitsForAnotherStationsAdvanceAndKeepsIt) {
  const QString cfg = write("a.cfg", kCfg);
  panel_.qconfFile_cfg_changed(cfg, "", false);
  field("Manufacture_lineEdit")->setText("Other");
  platform::FileLock otherStation;
  std::string error;
  // Locked before the thread starts, so the save below cannot get in first.
  ASSERT_TRUE(otherStation.lock(cfg.toStdString(), 1000, &error)) << error;
  std::thread advance([&] {
    // Gives the save on the main thread time to reach the lock while it is still held.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QByteArray advanced(kCfg);
    advanced.replace("SN+0007", "SN+0008");
    write("a.cfg", advanced);
    otherStation.unlock();
  });
  panel_.qconfFile_cfg_saved(cfg);
  advance.join();
  const QByteArray written = read("a.cfg");
  // Both changes survive only if the save reads the file after it gets the lock; the content from
  // the load still had SN+0007.
  EXPECT_TRUE(written.contains("SERIAL = \"SN+0008\"")) << written.constData();
  EXPECT_TRUE(written.contains("MANUFACTURE = \"Other\"")) << written.constData();
}

TEST_F(QConfSettingsTest, BarcodeModeKeepsTheTypedSerial) {
  const QString cfg = write("a.cfg", kCfg);
  panel_.qconfFile_cfg_changed(cfg, "", true);
  field("Serial_lineEdit")->setText("SCANNED1");
  // Loading the same file again would put SN+0007 back if barcode mode, the third argument, were
  // off.
  panel_.qconfFile_cfg_changed(cfg, "", true);
  EXPECT_EQ(field("Serial_lineEdit")->text(), "SCANNED1");
  panel_.on_clear_serialNum(false);
  EXPECT_EQ(field("Serial_lineEdit")->text(), "SCANNED1");
  panel_.on_clear_serialNum(true);
  EXPECT_EQ(field("Serial_lineEdit")->text(), "");
}

TEST_F(QConfSettingsTest, EmptyPathDisablesTheGroup) {
  panel_.qconfFile_cfg_changed("", "", false);
  EXPECT_FALSE(panel_.findChild<QGroupBox*>("PG_groupBox")->isEnabled());
}

}  // namespace
