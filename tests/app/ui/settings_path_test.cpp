// INI files in the working folder never lead the program out of it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "qini.h"
#include "temp_dir.h"
#include "ui_fixture.h"

namespace {

class SettingsPathTest : public WorkingFolder {};

TEST_F(SettingsPathTest, LinkOutOfTheWorkingFolderIsNotFollowed) {
  TempDir elsewhere;
  const QString victim = QString::fromStdString(elsewhere.file("victim.txt"));
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me\n");
  }
  ASSERT_TRUE(QFile::link(victim, "APP_NAME.ini"));
  {
    // The inner block ends the QIni before the target is examined, so a write delayed until its
    // destruction is covered too.
    QIni ini("APP_NAME.ini");
    ini.setValue("MP_STATISTIC/Total", 1);
  }
  QFile f(victim);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("keep me\n"));
  // The link itself must also remain: it is neither followed nor replaced by a regular file.
  EXPECT_TRUE(QFileInfo("APP_NAME.ini").isSymLink());
}

TEST_F(SettingsPathTest, LinkInsideTheWorkingFolderIsUsed) {
  QDir().mkdir("kept");
  // The target does not exist yet, so the link dangles until the write through it creates
  // kept/real.ini.
  ASSERT_TRUE(QFile::link("kept/real.ini", "APP_NAME.ini"));
  {
    QIni ini("APP_NAME.ini");
    ini.setValue("MP_STATISTIC/Total", 7);
  }
  QSettings real("kept/real.ini", QSettings::IniFormat);
  EXPECT_EQ(real.value("MP_STATISTIC/Total").toInt(), 7);
}

TEST_F(SettingsPathTest, EmptiedFileIsDeleted) {
  {
    QIni ini("x.ini");
    ini.setValue("a/b", 1);
  }
  ASSERT_TRUE(QFile::exists("x.ini"));
  {
    QIni ini("x.ini");
    // Removing the group "a" takes a/b with it, the only key, which leaves nothing to store.
    ini.remove("a");
  }
  EXPECT_FALSE(QFile::exists("x.ini"));
}

}  // namespace
