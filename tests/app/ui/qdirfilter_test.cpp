// The file lists: what each kind lists, how the firmware and configuration
// lists fit the selected chip, and how the lists follow the disk.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "bridge/fw_image_builder.h"
#include "bridge/ic_model.h"
#include "qdirfilter.h"
#include "ui_fixture.h"

namespace {

// Tests the file lists behind six combo boxes, one for each kind registered with QDirFilter.
// search_files scans the folders of the kinds it is given and fills their boxes, and
// filelist_ready then carries the index to select. Where only the fit to a chip matters, narrow is
// called directly on file infos, without a scan. The watcher tests change the disk and wait in the
// event loop, since the notices arrive there. modelOf looks a chip up by model id and falls back
// to a default ICSeries when the table has no such id.
ICSeries modelOf(uint16_t id) {
  for (const IcModel& m : ic_model_table())
    if (m.model_id == id) return ICSeries(m);
  return ICSeries();
}

class QDirFilterTest : public WorkingFolder {
 protected:
  // The base class goes first because it sets up the working folder. The loop index serves both as
  // FileType and as position in combos_, so the kinds must stay numbered 0 to 5.
  void SetUp() override {
    WorkingFolder::SetUp();
    for (int i = 0; i < 6; ++i) {
      combos_[i] = new QComboBox(&parent_);
      filter_.registerCombo(FileType(i), combos_[i]);
    }
    // Applies the announced index to the box, as a receiver of the signal has to; the tests on
    // currentText rely on it.
    QObject::connect(&filter_, &QDirFilter::filelist_ready,
                     [](QComboBox* box, int idx) { box->setCurrentIndex(idx); });
  }
  // For a bare name the path is ".", so mkpath has nothing to create; "configure/x.cfg" gets its
  // folder first.
  void touch(const QString& name, const QByteArray& content = "x") {
    QDir().mkpath(QFileInfo(name).path());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  QStringList entries(FileType kind) {
    QStringList out;
    for (int i = 0; i < combos_[kind]->count(); ++i) out << combos_[kind]->itemText(i);
    return out;
  }
  QFileInfoList infos(const QStringList& names) {
    QFileInfoList out;
    for (const QString& n : names) out << QFileInfo(n);
    return out;
  }
  // Builds an image with the chip code of the given series; the payload size decides whether it
  // fits a flash.
  QByteArray image(uint8_t series, size_t payload) {
    FwImageRecipe recipe;
    recipe.chipCode = series_chip_code(series);
    const auto bytes = buildFwImage(recipe, patternPayload(payload, 1));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
  }

  // Declared first and so destroyed last: filter_ goes while its boxes still exist, and parent_
  // deletes them afterwards.
  QWidget parent_;
  QComboBox* combos_[6] = {};
  QDirFilter filter_;
};

TEST_F(QDirFilterTest, ConfigurationListFitsTheChipModel) {
  const QStringList names{"KX5530.cfg", "KX5530B_CG.cfg", "KX5530_PD.cfg", "KX5510.cfg", "setup.cfg",
                          "kx5530.cfg", "KM3390.cfg"};
  // Model names match by case: "kx5530.cfg" counts as naming no model and stays in every list,
  // like "setup.cfg". Model 7 does not take "KX5530B_CG.cfg", although that name begins with
  // KX5530, but does take "KX5530_PD.cfg". Id 0 drops nothing and only reorders, with the names
  // that carry no model last.
  struct Case {
    uint16_t model;
    QStringList expected;
  } cases[] = {
      {7, {"KX5530.cfg", "KX5530_PD.cfg", "setup.cfg", "kx5530.cfg"}},
      {10, {"KX5530B_CG.cfg", "setup.cfg", "kx5530.cfg"}},
      {12, {"KM3390.cfg", "setup.cfg", "kx5530.cfg"}},
      {0, {"KX5530.cfg", "KM3390.cfg", "KX5510.cfg", "KX5530_PD.cfg", "KX5530B_CG.cfg", "setup.cfg", "kx5530.cfg"}},
  };
  for (const Case& c : cases) {
    SelectedChip chip;
    chip.series = modelOf(c.model);
    QStringList got;
    // None of these files exists on disk, so the configuration list is narrowed by name alone.
    for (const QFileInfo& f : filter_.narrow(FT_CFG, infos(names), chip)) got << f.fileName();
    EXPECT_EQ(got, c.expected) << c.model;
  }
}

TEST_F(QDirFilterTest, NormalFirmwareMustFitTheFlash) {
  touch("small.bin", image(3, 1000));
  touch("large.bin", image(3, 64 * 1024));
  touch("other_chip.bin", image(5, 1000));
  SelectedChip chip;
  chip.series = modelOf(7);
  // 16384 bytes of flash: the 65536-byte payload cannot fit, the 1000-byte one can.
  // "other_chip.bin" is just as small and drops out for its chip code.
  chip.flashSize = 16 * 1024;
  QStringList normal;
  for (const QFileInfo& f : filter_.narrow(FT_BIN_NORMAL, infos({"large.bin", "other_chip.bin", "small.bin"}), chip))
    normal << f.fileName();
  EXPECT_EQ(normal, QStringList{"small.bin"}) << "chip series " << int(chip.series.series());
}

TEST_F(QDirFilterTest, EachKindListsItsFilesAndPreloadOnlyFolders) {
  touch("a.iso");
  touch("disk.img");
  touch("mac.dmg");
  touch("notes.txt");
  touch(QString::fromUtf8("Ünïcode name.iso"));
  touch("bad\nname.iso");
  QDir().mkpath("preload one");
  QDir().mkpath("preload two");
  filter_.search_files({}, {FT_ISO, FT_IMG, FT_PRELOAD});
  EXPECT_EQ(entries(FT_ISO), (QStringList{"a.iso", QString::fromUtf8("Ünïcode name.iso")}));
  EXPECT_EQ(entries(FT_IMG), (QStringList{"disk.img", "mac.dmg"}));
  EXPECT_EQ(entries(FT_PRELOAD), (QStringList{"preload one", "preload two"}));
  // With no earlier choice the first entry is selected.
  EXPECT_EQ(filter_.selectionPath(FT_PRELOAD), "./preload one");
}

TEST_F(QDirFilterTest, SelectionSurvivesARefreshAndFallsBackWhenDeleted) {
  for (const char* name : {"a.iso", "b.iso", "c.iso"}) touch(name);
  // Set before the first scan, as a stored choice would be; the scan then selects b.iso instead of
  // the first entry.
  filter_.setSelection(FT_ISO, QFileInfo("b.iso"));
  filter_.search_files({}, {FT_ISO});
  EXPECT_EQ(combos_[FT_ISO]->currentText(), "b.iso");
  EXPECT_EQ(filter_.selectionPath(FT_ISO), "b.iso");
  QFile::remove("b.iso");
  filter_.search_files({}, {FT_ISO});
  EXPECT_EQ(combos_[FT_ISO]->currentText(), "a.iso");
}

TEST_F(QDirFilterTest, MissingOrVanishedFolderGivesAnEmptyList) {
  touch("gdfw/g.bin", image(3, 100));
  filter_.search_files({}, {FT_BIN_GOLDEN, FT_CFG});  // no configure/ folder at all
  EXPECT_TRUE(entries(FT_CFG).isEmpty());
  EXPECT_EQ(filter_.selectionPath(FT_CFG), "");
  // The folder was listed a moment ago, so this search has to clear old entries, not just find
  // none.
  QDir("gdfw").removeRecursively();
  filter_.search_files({}, {FT_BIN_GOLDEN});
  EXPECT_TRUE(entries(FT_BIN_GOLDEN).isEmpty());
}

TEST_F(QDirFilterTest, ThousandsOfFilesAreListed) {
  for (int i = 0; i < 3000; ++i) touch(QString("img%1.img").arg(i, 4, 10, QChar('0')));
  filter_.search_files({}, {FT_IMG});
  EXPECT_EQ(combos_[FT_IMG]->count(), 3000);
}

// Names as operators and other programs make them, in every kind that lists
// files or folders: shown, or (line breaks) skipped; the watcher sees the
// configuration folder vanish and the list empties.
TEST_F(QDirFilterTest, UnusualNamesAreShownOrSkippedAndAVanishingFolderEmptiesTheList) {
  struct Case {
    FileType kind;
    QString name;  // created in the kind's folder
    bool listed;
  } cases[] = {
      {FT_ISO, "Übersicht Ø.iso", true},           {FT_IMG, "disk image 日本.img", true},
      {FT_IMG, "two\nlines.dmg", false},           {FT_CFG, "configure/with space.cfg", true},
      {FT_PRELOAD, "préload folder", true},        {FT_CFG, "configure/line\nbreak.cfg", false},
      {FT_PRELOAD, "folder\nwith break", false},
  };
  for (const Case& c : cases) {
    if (c.kind == FT_PRELOAD) {
      ASSERT_TRUE(QDir().mkpath(c.name));
    } else {
      touch(c.name);
    }
    filter_.search_files({}, {c.kind});
    // Files of earlier rounds stay on disk, so a kind's list can hold more than this case's name;
    // hence contains and not equality.
    EXPECT_EQ(entries(c.kind).contains(QFileInfo(c.name).fileName()), c.listed) << c.name.toStdString();
  }
  EXPECT_EQ(entries(FT_CFG), QStringList{"with space.cfg"});
  ASSERT_TRUE(QDir("configure").removeRecursively());
  // No search is called here: only the watcher's notice, handled while qWaitFor runs the event
  // loop, can empty the list.
  EXPECT_TRUE(QTest::qWaitFor([&] { return entries(FT_CFG).isEmpty(); }, 5000));
  EXPECT_EQ(filter_.selectionPath(FT_CFG), "");
}

TEST_F(QDirFilterTest, WatcherRefreshesUnlessSwitchedOff) {
  touch("a.iso");
  filter_.search_files({}, {FT_ISO});
  QSignalSpy ready(&filter_, &QDirFilter::filelist_ready);
  touch("b.iso");
  EXPECT_TRUE(ready.wait(5000));
  // Takes in further notices of the same change before the list is compared.
  QTest::qWait(100);
  EXPECT_EQ(entries(FT_ISO), (QStringList{"a.iso", "b.iso"}));

  filter_.on_fileWatcher_set_Enabled(false);
  ready.clear();
  touch("c.iso");
  QTest::qWait(300);
  EXPECT_TRUE(ready.isEmpty());
  EXPECT_EQ(entries(FT_ISO), (QStringList{"a.iso", "b.iso"}));

  // A change missed while switched off is caught up when watching resumes.
  filter_.on_fileWatcher_set_Enabled(true);
  // Compared without running the event loop, so the catching up must happen inside the call above.
  EXPECT_EQ(entries(FT_ISO), (QStringList{"a.iso", "b.iso", "c.iso"}));
}

// The firmware, ISO and image lists all start in the working folder: a
// file leaving it and coming back shows in its own list, whichever list
// the folder's notice is taken for; and a list moving to another folder
// leaves the others' folder watched.
TEST_F(QDirFilterTest, ListsSharingAFolderEachFollowIt) {
  touch("a.iso");
  touch("disk.img");
  filter_.search_files({}, {FT_BIN_NORMAL, FT_ISO, FT_IMG});
  ASSERT_EQ(entries(FT_ISO), QStringList{"a.iso"});
  ASSERT_TRUE(QFile::remove("a.iso"));
  // Waiting for the empty list makes the file's return a change of its own; otherwise both could
  // merge into one notice.
  ASSERT_TRUE(QTest::qWaitFor([&] { return entries(FT_ISO).isEmpty(); }, 5000));
  touch("a.iso");
  EXPECT_TRUE(QTest::qWaitFor([&] { return entries(FT_ISO) == QStringList{"a.iso"}; }, 5000));
  touch("second.img");
  EXPECT_TRUE(QTest::qWaitFor([&] { return entries(FT_IMG) == (QStringList{"disk.img", "second.img"}); }, 5000));

  touch("elsewhere/b.iso");
  // The selection also decides which folder its kind lists, so the ISO list moves to elsewhere/
  // and a.iso drops out.
  filter_.setSelection(FT_ISO, QFileInfo("elsewhere/b.iso"));
  filter_.search_files({}, {FT_ISO});
  EXPECT_EQ(entries(FT_ISO), QStringList{"b.iso"});
  // The firmware and image lists still use the working folder, so it has to stay watched.
  EXPECT_TRUE(filter_.watchedPaths().contains(QDir::current().absolutePath()));
  touch("third.img");
  EXPECT_TRUE(QTest::qWaitFor([&] { return entries(FT_IMG).contains("third.img"); }, 5000));
}

}  // namespace
