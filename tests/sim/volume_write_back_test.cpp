// The write-back of the simulated bench's volumes: on a shared link, data
// written to a volume crosses the bus while the copy goes on (the writer
// runs at most the write-back limit ahead of it), every byte exactly once,
// and a flush puts on the bus only what has not crossed yet. Read from the
// bench's own count of the bytes on a bridge's links, never from a clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/sim_host.h"
#include "sim_volume_control.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::SimVolumeControl;

constexpr uint64_t kMiB = 1u << 20;

void writeFile(const fs::path& path, uint64_t bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  const std::string block(kMiB, 'p');
  for (uint64_t n = 0; n < bytes / kMiB; ++n) out << block;
}

// Passes every call on to the bench and notes how many of the bridge's
// bytes had crossed its links when the last piece had been written.
class WatchedVolume : public platform::VolumeControl {
 public:
  explicit WatchedVolume(platform::SimHost& host) : host_(host) {}
  int32_t flush(const std::string& mountPoint, std::string* error) override {
    return host_.volumeControl().flush(mountPoint, error);
  }
  int32_t release(const std::string& mountPoint, bool* unmounted, std::string* error) override {
    return host_.volumeControl().release(mountPoint, unmounted, error);
  }
  void wrote(const std::string& mountPoint, uint64_t bytes) override {
    host_.volumeControl().wrote(mountPoint, bytes);
    written += bytes;
    onBusWhenWritten = host_.busBytes(0);
  }
  void synced(const std::string& mountPoint) override { host_.volumeControl().synced(mountPoint); }

  uint64_t written = 0;
  uint64_t onBusWhenWritten = 0;

 private:
  platform::SimHost& host_;
};

// One bridge behind a hub with a shared USB 3 link (fast: the counts are
// what is checked, not how long it takes).
std::unique_ptr<platform::SimHost> benchWithASharedLink() {
  platform::SimHostOptions options;
  options.bridges.resize(1);
  options.bridges[0].name = "bridge";
  options.bridges[0].timing.usb2BytesPerSecond = 350000000;
  options.bridges[0].timing.usb3BytesPerSecond = 350000000;
  options.usb.controllers = {{"controller", "root", ""}};
  options.usb.hubs = {{"root", "", 1, {{1, "hub"}}, ""}, {"hub", "", 4, {{1, "bridge"}}, "usb3"}};
  std::string error;
  auto host = platform::createSimHost(options, &error);
  EXPECT_TRUE(host) << error;
  return host;
}

TEST(VolumeWriteBack, CopiedDataCrossesTheBusWhileTheCopyGoesOn) {
  TempDir dir;
  const auto host = benchWithASharedLink();
  ASSERT_TRUE(host);
  const std::string volume = host->volumeFolder(0);
  const uint64_t size = SimVolumeControl::kWriteBackLimit + 8 * kMiB;
  writeFile(fs::path(dir.path()) / "preload" / "big.bin", size);

  WatchedVolume watched(*host);
  platform::VolumeTreeWriter writer(&watched);
  std::string error;
  ASSERT_EQ(writer.open(dir.file("preload"), volume, &error), 0) << error;
  ASSERT_EQ(writer.copyFile("big.bin", &error), 0) << error;
  ASSERT_EQ(watched.written, size);
  // The writer ran no more than the limit ahead of the bus...
  EXPECT_GE(watched.onBusWhenWritten, size - SimVolumeControl::kWriteBackLimit);
  // ...and the file's sync waited for the rest.
  EXPECT_EQ(host->busBytes(0), size);

  // A flush finds nothing left; data that reached the folder some other
  // way crosses at the flush, once.
  ASSERT_EQ(host->volumeControl().flush(volume, &error), 0) << error;
  EXPECT_EQ(host->busBytes(0), size);
  writeFile(fs::path(volume) / "direct.bin", 3 * kMiB);
  ASSERT_EQ(host->volumeControl().flush(volume, &error), 0) << error;
  EXPECT_EQ(host->busBytes(0), size + 3 * kMiB);
  ASSERT_EQ(host->volumeControl().flush(volume, &error), 0) << error;
  EXPECT_EQ(host->busBytes(0), size + 3 * kMiB);
}

// Written data not yet synced is on the bus once the flush returns.
TEST(VolumeWriteBack, AFlushWaitsForEverythingWritten) {
  const auto host = benchWithASharedLink();
  ASSERT_TRUE(host);
  const std::string volume = host->volumeFolder(0);
  const uint64_t size = 6 * kMiB;
  writeFile(fs::path(volume) / "file.bin", size);
  platform::VolumeControl& volumes = host->volumeControl();
  for (uint64_t n = 0; n < size / kMiB; ++n) volumes.wrote(volume, kMiB);
  std::string error;
  ASSERT_EQ(volumes.flush(volume, &error), 0) << error;
  EXPECT_EQ(host->busBytes(0), size);
}

// An unmount of a volume the bench's formatter mounted writes it out as a
// flush does; the new volume's data counts from empty.
TEST(VolumeWriteBack, AnUnmountWritesTheVolumeOut) {
  const auto host = benchWithASharedLink();
  ASSERT_TRUE(host);
  const std::string volume = host->volumeFolder(0);
  std::string error;
  writeFile(fs::path(volume) / "old.bin", 5 * kMiB);
  ASSERT_EQ(host->volumeControl().flush(volume, &error), 0) << error;
  ASSERT_EQ(host->busBytes(0), 5 * kMiB);

  platform::DiskFormatRequest request;
  request.devicePath = host->devicePath(0);
  request.label = "NEW";
  platform::DiskFormatReport report;
  ASSERT_EQ(host->diskFormat().format(request, &report), 0) << report.error;
  writeFile(fs::path(volume) / "new.bin", 2 * kMiB);
  bool unmounted = false;
  ASSERT_EQ(host->volumeControl().release(volume, &unmounted, &error), 0) << error;
  EXPECT_TRUE(unmounted);
  EXPECT_EQ(host->busBytes(0), 7 * kMiB);
}

}  // namespace
