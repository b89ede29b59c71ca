// Runs with the format and preload steps on the simulated bench: the
// medium as a format leaves it, the files that reach the volume, and the
// inputs that end a device's run before anything is written.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "conf_panel_load.h"
#include "preload_tree.h"
#include "workflow_fixture.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

class DiskRunTest : public WorkflowTest {
 protected:
  QFwUpdateData diskRun(uint32_t steps, const QString& label = "My USB") {
    QFwUpdateData data;
    data.settings.setSteps(steps);
    data.settings.DiskPartition = "GPT";
    data.settings.DiskFormat = "exFAT";
    data.settings.DiskVolLabel = label;
    data.settings.PreloadSel = QString::fromStdString(preload_.string());
    return data;
  }

  // Nested folders, a hidden file, a link to a file inside, a link out of
  // the folder and a FIFO.
  void makePreloadFolder() {
    preload_ = fs::path(dir_.path()) / "preload";
    writeFile(preload_ / "readme.txt", "hello");
    writeFile(preload_ / "docs" / "guide" / "manual.txt", "manual");
    writeFile(preload_ / ".hidden", "secret");
    writeFile(fs::path(dir_.path()) / "outside.txt", "must not leave");
    fs::create_symlink(preload_ / "readme.txt", preload_ / "inside-link.txt");
    fs::create_symlink(fs::path(dir_.path()) / "outside.txt", preload_ / "outside-link.txt");
    fs::create_directory_symlink(fs::path(dir_.path()), preload_ / "outside-dir");
    ASSERT_EQ(::mkfifo((preload_ / "pipe").c_str(), 0600), 0);
  }

  // A bench of one bridge that presents a CD-ROM (and a disk or not);
  // returns the path it is listed by.
  std::string useBridgeWithCdRom(bool presentsDisk) {
    sim::BridgeConfig bridge;
    bridge.name = "with-cdrom";
    bridge.modelId = 7;
    bridge.bootMode = "flash";
    bridge.presentsCdRom = true;
    bridge.presentsDisk = presentsDisk;
    useBench({bridge});
    if (devices().size() != 1) return {};
    const std::string listed = devices()[0].userDataString(Dlist::KEY_DEVICE_PATH);
    EXPECT_NE(listed.find("CDROM"), std::string::npos) << listed;
    return listed;
  }

  fs::path preload_;
};

TEST_F(DiskRunTest, SerialFormatAndPreloadOverSeveralBridges) {
  useBench();
  makePreloadFolder();
  for (size_t i = 0; i < bench().bridgeCount(); ++i) writeFile(fs::path(bench().volumeFolder(i)) / "old.bin", "x");
  ASSERT_TRUE(runUpdate(selectAll(), diskRun(kStepFormat | kStepPreload)));
  for (size_t i = 0; i < bench().bridgeCount(); ++i) {
    const QString path = QString::fromStdString(bench().devicePath(i));
    ASSERT_TRUE(outcomes_[path].pass) << outcomes_[path].reason.toStdString();
    EXPECT_EQ(status(i), "PASS");
    const sim::MediumConfig medium = bench().medium(i);
    EXPECT_EQ(medium.partitionStyle, "GPT");
    EXPECT_EQ(medium.volume.fileSystem, "exFAT");
    EXPECT_EQ(medium.volume.label, "My USB");
    const fs::path volume = bench().volumeFolder(i);
    EXPECT_FALSE(fs::exists(volume / "old.bin"));
    std::ifstream manual(volume / "docs" / "guide" / "manual.txt");
    std::string text;
    std::getline(manual, text);
    EXPECT_EQ(text, "manual");
    EXPECT_TRUE(fs::is_regular_file(volume / ".hidden"));
    // Links are never followed, whether they point inside or out.
    EXPECT_FALSE(fs::exists(fs::symlink_status(volume / "inside-link.txt")));
    EXPECT_FALSE(fs::exists(volume / "outside-link.txt"));
    EXPECT_FALSE(fs::exists(volume / "outside-dir"));
    EXPECT_FALSE(fs::exists(volume / "pipe"));
    // Progress counts what is copied: the format, then 5 entries.
    EXPECT_EQ(progress(i), 6);
    EXPECT_EQ(progress(i, 257), 6);
    // The volume the format mounted is unmounted before the device passes.
    EXPECT_EQ(bench().volumeUnmounts(i), 1u);
  }
}

TEST_F(DiskRunTest, BadInputsFailTheDeviceBeforeAnythingIsWritten) {
  useBench();
  makePreloadFolder();
  struct Case {
    const char* what;
    QFwUpdateData data;
    QString expect;
  };
  QFwUpdateData badLabel = diskRun(kStepFormat | kStepPreload, "Label of far too many characters");
  QFwUpdateData noPreload = diskRun(kStepFormat | kStepPreload);
  noPreload.settings.PreloadSel = QString::fromStdString(dir_.file("gone"));
  QFwUpdateData unchosenPreload = diskRun(kStepFormat | kStepPreload);
  unchosenPreload.settings.PreloadSel.clear();
  QFwUpdateData badFs = diskRun(kStepFormat);
  badFs.settings.DiskFormat = "ext4";
  QFwUpdateData noImage = diskRun(kStepFw);
  noImage.settings.FwFlashBinSel = QString::fromStdString(dir_.file("missing.bin"));
  const Case cases[] = {
      {"label", badLabel, "label \"Label of far too many characters\" refused"},
      {"preload", noPreload, "the preload folder is missing"},
      {"no preload folder", unchosenPreload, "no preload folder selected"},
      {"file system", badFs, "unknown file system \"ext4\""},
      {"image", noImage, "missing.bin: cannot read the normal image"},
  };
  const fs::path volume = bench().volumeFolder(0);
  writeFile(volume / "keep.bin", "x");
  // What the statistics count: no device worked, so no device result.
  int counted = 0;
  QObject::connect(controller_.get(), &QFwUpdate::Update_status, [&counted](bool) { ++counted; });
  for (const Case& c : cases) {
    outcomes_.clear();
    Dlist::DLIST_SEL one{&devices()[0]};
    ASSERT_TRUE(runUpdate(one, c.data)) << c.what;
    const DeviceRunResult r = outcomes_[QString::fromStdString(bench().devicePath(0))];
    EXPECT_FALSE(r.pass) << c.what;
    EXPECT_EQ(r.step, "input files") << c.what;
    EXPECT_TRUE(r.reason.contains(c.expect)) << c.what << ": " << r.reason.toStdString();
    EXPECT_TRUE(r.reason.startsWith(QString::fromStdString(bench().devicePath(0)))) << r.reason.toStdString();
    EXPECT_EQ(status(0), "FAIL");
    EXPECT_TRUE(fs::exists(volume / "keep.bin")) << c.what;
  }
  EXPECT_EQ(counted, 0);
}

// A bridge that presents its CD-ROM beside its disk is listed by the
// CD-ROM; its preload files still go to the volume on its disk.
TEST_F(DiskRunTest, PreloadOfABridgeListedByItsCdRomGoesToItsDisk) {
  sim::BridgeConfig both;
  both.name = "with-cdrom";
  both.modelId = 7;
  both.bootMode = "flash";
  both.presentsCdRom = true;
  useBench({both});
  makePreloadFolder();
  ASSERT_EQ(devices().size(), 1u);
  const std::string listed = devices()[0].userDataString(Dlist::KEY_DEVICE_PATH);
  ASSERT_NE(listed.find("CDROM"), std::string::npos) << listed;
  ASSERT_TRUE(runUpdate(selectAll(), diskRun(kStepPreload)));
  const DeviceRunResult r = outcomes_[QString::fromStdString(listed)];
  EXPECT_TRUE(r.pass) << r.reason.toStdString();
  EXPECT_TRUE(fs::is_regular_file(fs::path(bench().volumeFolder(0)) / "docs" / "guide" / "manual.txt"));
  // This run did not mount the volume, so it stays mounted.
  EXPECT_EQ(bench().volumeUnmounts(0), 0u);
}

// A folder link already on the volume is replaced by the folder; the place
// it pointed to receives nothing.
TEST_F(DiskRunTest, AFolderLinkOnTheVolumeIsNotFollowed) {
  useBench();
  makePreloadFolder();
  const fs::path elsewhere = fs::path(dir_.path()) / "elsewhere";
  fs::create_directories(elsewhere);
  const fs::path volume = bench().volumeFolder(0);
  fs::create_directory_symlink(elsewhere, volume / "docs");
  Dlist::DLIST_SEL one{&devices()[0]};
  ASSERT_TRUE(runUpdate(one, diskRun(kStepPreload)));
  const DeviceRunResult r = outcomes_[QString::fromStdString(bench().devicePath(0))];
  EXPECT_TRUE(r.pass) << r.reason.toStdString();
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_FALSE(fs::is_symlink(volume / "docs"));
  EXPECT_TRUE(fs::is_regular_file(volume / "docs" / "guide" / "manual.txt"));
}

// The device passes only once its files are on the medium: a flush or an
// unmount that fails is a FAIL of the preload step, naming the volume.
TEST_F(DiskRunTest, AFailingFlushOrUnmountFailsThePreloadStep) {
  struct Case {
    const char* what;
    int32_t flushFault, unmountFault;
    const char* expect;
  } cases[] = {
      {"flush", 1117, 0, "writing the volume's data to the medium failed"},
      {"unmount", 0, 5, "unmount failed"},
  };
  useBench();
  makePreloadFolder();
  // One bridge of the bench per case.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    bench().setVolumeFaults(c.flushFault, c.unmountFault);
    outcomes_.clear();
    Dlist::DLIST_SEL one{&devices()[i]};
    ASSERT_TRUE(runUpdate(one, diskRun(kStepFormat | kStepPreload))) << c.what;
    const DeviceRunResult r = outcomes_[QString::fromStdString(bench().devicePath(i))];
    EXPECT_FALSE(r.pass) << c.what;
    EXPECT_EQ(r.step, "preload files") << c.what;
    EXPECT_TRUE(r.reason.contains(c.expect)) << c.what << ": " << r.reason.toStdString();
    EXPECT_TRUE(r.reason.contains(QString::fromStdString(bench().volumeFolder(i)))) << r.reason.toStdString();
    EXPECT_EQ(status(i), "FAIL") << c.what;
  }
}

// A preload entry swapped for a link while the copy runs is not read
// through; the copy fails naming it. The swap happens between two entries,
// in the progress callback, so it is the same on every run.
TEST(PreloadCopy, AFileSwappedForALinkDuringTheCopyFailsIt) {
  TempDir dir;
  const fs::path preload = fs::path(dir.path()) / "preload";
  const fs::path volume = fs::path(dir.path()) / "volume";
  writeFile(preload / "a.txt", "first");
  writeFile(preload / "b.txt", "second");
  writeFile(fs::path(dir.path()) / "hostname", "station-7");
  fs::create_directories(volume);
  const PreloadTree tree(QString::fromStdString(preload.string()));
  ASSERT_EQ(tree.error(), "");
  QString error;
  bool swapped = false;
  const int32_t status = copyPreloadTree(tree, QString::fromStdString(volume.string()), nullptr, [&] {
    if (swapped) return;
    swapped = true;
    fs::remove(preload / "b.txt");
    fs::create_symlink(fs::path(dir.path()) / "hostname", preload / "b.txt");
  }, &error);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(error.contains("b.txt")) << error.toStdString();
  EXPECT_FALSE(fs::exists(volume / "b.txt"));
}

// A bridge listed by its CD-ROM has the disk beside it formatted; one that
// presents no disk at all is not a device to format.
TEST_F(DiskRunTest, FormatOfABridgeListedByItsCdRomFormatsItsDisk) {
  ASSERT_FALSE(useBridgeWithCdRom(true).empty());
  const fs::path volume = bench().volumeFolder(0);
  writeFile(volume / "old.bin", "x");
  ASSERT_TRUE(runUpdate(selectAll(), diskRun(kStepFormat, "CDROM BOX")));
  // The new volume's arrival may list the bridge again by either path.
  ASSERT_EQ(outcomes_.size(), 1u);
  const DeviceRunResult r = outcomes_.begin()->second;
  EXPECT_TRUE(r.pass) << r.devicePath.toStdString() << ": " << r.reason.toStdString();
  EXPECT_EQ(bench().medium(0).volume.label, "CDROM BOX");
  EXPECT_FALSE(fs::exists(volume / "old.bin"));
}

TEST_F(DiskRunTest, FormatOfABridgeWithOnlyACdRomIsAnInvalidDevice) {
  const std::string listed = useBridgeWithCdRom(false);
  ASSERT_TRUE(runUpdate(selectAll(), diskRun(kStepFormat)));
  const DeviceRunResult r = outcomes_[QString::fromStdString(listed)];
  EXPECT_FALSE(r.pass);
  EXPECT_EQ(r.step, "disk format");
  EXPECT_TRUE(r.reason.contains(QString("Invalid device %1.").arg(QString::fromStdString(listed))))
      << r.reason.toStdString();
}

}  // namespace
