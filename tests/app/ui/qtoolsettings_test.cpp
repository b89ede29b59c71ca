// The settings file named after the program, in the working folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

#include "log_capture.h"
#include "qtoolsettings.h"
#include "ui_fixture.h"

namespace {

// Tests how QToolSettings writes its ini file, reads it back and copes with damage. Results are
// seen from two sides: a plain QSettings shows the raw keys on disk, and a fresh QToolSettings
// with load() shows what the next start gets. writeFile replaces tool.ini as a whole, so the
// object under test must be opened on that name.
class QToolSettingsTest : public WorkingFolder {
 protected:
  void writeFile(const QByteArray& content) {
    QFile f("tool.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
};

TEST_F(QToolSettingsTest, FirstStartWritesTheDefaults) {
  EXPECT_EQ(QToolSettings::defaultFileName(), "tests_ui.ini");
  { QToolSettings settings; }
  // Neither load nor save was called: creating and destroying the object is enough to leave the
  // defaults on disk.
  QSettings file("tests_ui.ini", QSettings::IniFormat);
  // 771 is 512 + 256 + 2 + 1, so bits 0, 1, 8 and 9 are set.
  EXPECT_EQ(file.value("UpdateSettings").toUInt(), 771u);
  EXPECT_EQ(file.value("PGSettings").toUInt(), 256u);
  EXPECT_EQ(file.value("ViewSettings").toUInt(), 2u);
  EXPECT_EQ(file.value("CSV").toUInt(), 0u);
  EXPECT_EQ(file.value("DiskPartition").toString(), "GPT");
  EXPECT_EQ(file.value("DiskFormat").toString(), "exFAT");
  EXPECT_EQ(file.value("DiskVolLabel").toString(), "My USB");
  EXPECT_EQ(file.value("CfgSel").toString(), "");
  EXPECT_FALSE(file.contains("DeviceSel"));
}

TEST_F(QToolSettingsTest, ValuesSurviveARestart) {
  {
    QToolSettings settings("tool.ini");
    settings.data.UpdateSettings = 0;
    settings.data.PGSettings = 256 | (1u << 5) | (1u << 17);
    // An unquoted comma in an ini value makes QSettings read a list, so this name returns whole
    // only if it was quoted.
    settings.data.CfgSel = QString::fromUtf8("configure/Ünïcode name, with comma.cfg");
    settings.data.PreloadSel = "preload folder";
    settings.data.DiskVolLabel = "";
    settings.save();
  }
  QToolSettings again("tool.ini");
  again.load();
  EXPECT_EQ(again.data.UpdateSettings, 0u);  // a stored 0 is not replaced by the defaults
  EXPECT_EQ(again.data.PGSettings, 256u | (1u << 5) | (1u << 17));
  EXPECT_EQ(again.data.CfgSel, QString::fromUtf8("configure/Ünïcode name, with comma.cfg"));
  EXPECT_EQ(again.data.PreloadSel, "preload folder");
  EXPECT_EQ(again.data.DiskVolLabel, "");
}

TEST_F(QToolSettingsTest, DamagedFilesGiveDefaultsAndOneLogLine) {
  // Damage is judged key by key: "abc" gives 771 while the MBR beside it is kept, and 3 is kept
  // while the list "a,b" gives GPT.
  struct Case {
    const char* content;
    uint32_t update;
    const char* partition;
  } cases[] = {
      {"", 771, "GPT"},                                              // empty: first start
      {"UpdateSett", 771, "GPT"},                                    // truncated
      {"UpdateSettings=abc\nDiskPartition=MBR\n", 771, "MBR"},       // wrong type
      {"UpdateSettings=3\nDiskPartition=a,b\n", 3, "GPT"},           // a list where a text belongs
      {"UpdateSettings=-5\nColour=blue\n[Other]\nx=1\n", 771, ""},  // negative; unknown keys
      {"UpdateSettings=@Variant(\\0\\0\\0\\x7f\\0\\0\nPGSettings=1", 771, ""},
  };
  for (const Case& c : cases) {
    writeFile(c.content);
    // Set up before the settings object, so lines logged by its constructor count as well as those
    // from load.
    LogCapture log;
    QToolSettings settings("tool.ini");
    settings.load();
    EXPECT_EQ(settings.data.UpdateSettings, c.update) << c.content;
    EXPECT_EQ(settings.data.DiskPartition, c.partition) << c.content;
    EXPECT_LE(log.lines().size(), 1u) << c.content;
  }
}

}  // namespace
