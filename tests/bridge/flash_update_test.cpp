// Verified flash writes by regions, and writing whole images.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "bridge/fw_image_check.h"
#include "flash_bench_test.h"
#include "bridge/sptiupdate.h"
#include "bridge/spti_usb_p.h"
#include "bridge/sptiupdate_p.h"
#include "image_files.h"
#include "log_capture.h"
#include "platform/win_error.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"
#include "recording_host.h"
#include "sim/bridge.h"

namespace {

using namespace protocol;
namespace fw = protocol::fwimage;

// Fixture on an unlocked bridge that looks at results from two sides: flash contents come straight
// from the simulator, while write counts and addresses come from the requests the host recorded.
// The one SptiUpdate lives for a whole test, so the signature or raw file loaded into it governs
// the write_flash calls that follow.
class FlashUpdateTest : public FlashBenchTest {
 protected:
  // The path must exist: get_bin_size gives -1 for a missing file, which is no usable vector size.
  std::vector<uint8_t> fileBytes(const std::string& path) {
    std::vector<uint8_t> bytes(get_bin_size(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
  }
  // Compares the simulator's memory directly, not through a bridge read, so an injected read fault
  // cannot change the answer. The range must lie inside the 4 MiB of flash.
  bool flashHolds(uint32_t offset, const uint8_t* data, size_t length) {
    return std::equal(data, data + length, bridge().flash().begin() + offset);
  }
  // Counts data requests as sent, so a repeated or failed write counts as well.
  size_t writes() const { return countRequests(kOpWrite, cmd::kMemWriteData); }
  // Addresses are bridge addresses, little endian from byte 8 of the command: flash offset 0x10000
  // appears as kFlashWindow + 0x10000.
  std::vector<uint32_t> writeAddresses() const {
    std::vector<uint32_t> out;
    for (const RecordedRequest& r : const_cast<FlashUpdateTest*>(this)->host().requests())
      if (r.cdb[0] == kOpWrite && r.cdb[4] == cmd::kMemWriteAddr) out.push_back(le::get32(&r.cdb[8]));
    return out;
  }
  ImageFiles files;
  SptiUpdate update;
};

// A region is file offset, flash offset, length. A piece moves by its distance from the region's
// file start: 0x1800 is 0x800 into A, so it lands at 0x40000 + 0x800 = 0x40800.
TEST_F(FlashUpdateTest, PiecesMapByRegionOrAreRefused) {
  FwImageRecipe recipe;
  recipe.regionA = fw::Region{0x1000, 0x40000, 0x1000};
  recipe.regionB = fw::Region{0x800, 0x80000, 0x800};
  // The image builder puts 2048 bytes before the payload, so the file is 0x2000 bytes long and
  // ends exactly where region A ends.
  ASSERT_EQ(update.load_fwsig(files.image("regions.bin", recipe, 0x2000 - 2048)), 0);
  std::vector<uint8_t> data(0x800, 0x5A);
  ASSERT_EQ(update.write_flash(device(), 0x1800, data.data(), 0x800, 0x10000, 3), 0);
  EXPECT_TRUE(flashHolds(0x40800, data.data(), 0x800));
  // 0x900 is 0x100 into region B, hence flash offset 0x80100.
  ASSERT_EQ(update.write_flash(device(), 0x900, data.data(), 0x100, 0x10000, 3), 0);
  EXPECT_TRUE(flashHolds(0x80100, data.data(), 0x100));

  host().clear();
  LogCapture log;
  // Bytes 0xF00 to 0x10FF are contiguous in the file, but the first half belongs at 0x80700 and
  // the second at 0x40000, so one write cannot serve both.
  EXPECT_EQ(update.write_flash(device(), 0xF00, data.data(), 0x200, 0x10000, 3), -1);
  EXPECT_EQ(log.count("[CRITICAL]SptiUpdate::write_flash("), 1u) << log.joined();
  EXPECT_EQ(log.count(") Invalid range.\n"), 1u);
  EXPECT_TRUE(host().requests().empty());
}

TEST_F(FlashUpdateTest, RawFileMapsToItsFlashOffset) {
  const std::string raw = files.write("cd.iso", patternPayload(1u << 20, 4));
  // The 1 MiB file placed at 0x300000 fills the flash to its last byte, 0x3FFFFF.
  ASSERT_EQ(update.set_raw_image(raw, 0x300000), 0);
  const std::vector<uint8_t> bytes = fileBytes(raw);
  ASSERT_EQ(update.write_flash(device(), 0, bytes.data(), 0x10000, 0x10000, 3), 0);
  EXPECT_TRUE(flashHolds(0x300000, bytes.data(), 0x10000));
  // This piece ends exactly at the file's end, 0x100000, and is accepted; the next one starts a
  // byte later, runs one byte past the end and is refused.
  ASSERT_EQ(update.write_flash(device(), 0xF0000, bytes.data() + 0xF0000, 0x10000, 0x10000, 3), 0);
  EXPECT_EQ(update.write_flash(device(), 0xF0001, bytes.data(), 0x10000, 0x10000, 3), -1);
}

TEST_F(FlashUpdateTest, PersistentReadBackCorruptionFailsAfterThreeAttempts) {
  sim::FaultSpec fault;
  fault.kind = sim::FaultSpec::Kind::CorruptRead;
  fault.command = cmd::kMemRead;
  // A count of -1 keeps the fault in force, so no read back ever matches.
  fault.count = -1;
  bridge().addFault(fault);
  std::vector<uint8_t> data(0x10000, 0x3C);
  LogCapture log;
  SptiUpdate_p& p = update.d_func();
  EXPECT_NE(p.update_write_ex(device(), 0x10000, data.data(), 0x10000, 0x10000, 3), 0);
  // The last argument of update_write_ex is the total number of attempts, the first included: 3
  // gives three writes, not four.
  EXPECT_EQ(writes(), 3u);
  EXPECT_EQ(log.count(") Compare fail. Retry: "), 3u) << log.joined();
  EXPECT_EQ(log.count("Compare fail. Retry: 2, addr = 0x 20010000"), 1u);
}

TEST_F(FlashUpdateTest, OneCorruptReadBackIsRetried) {
  sim::FaultSpec fault;
  fault.kind = sim::FaultSpec::Kind::CorruptRead;
  fault.command = cmd::kMemRead;
  bridge().addFault(fault);
  std::vector<uint8_t> data(0x10000, 0x3C);
  // Calls the inner write because it has no pre-read: the single bad read hits the read back and
  // forces a second write. Through write_flash the pre-read would take the fault, and one write
  // would do.
  EXPECT_EQ(update.d_func().update_write_ex(device(), 0, data.data(), 0x10000, 0x10000, 3), 0);
  EXPECT_EQ(writes(), 2u);
}

TEST_F(FlashUpdateTest, WholeImageFromItsEndKeepingTheConfigurationPage) {
  auto& window = bridge().paramWindow();
  // Marks the configuration page with a pattern of its own, so that the check after the update can
  // tell whether it was put back.
  std::fill(window.begin() + kConfPageOffset, window.end(), 0xC7);
  const std::string image = files.image("new.bin", FwImageRecipe{}, 0x25100 - 2048);
  const std::vector<uint8_t> bytes = fileBytes(image);
  uint64_t lastDone = 0, lastTotal = 0;
  host().clear();
  std::string error;
  ASSERT_EQ(update.write_fw_image(device(), image,
                                  [&](uint64_t done, uint64_t total) {
                                    // Progress must rise with each call; a repeated or zero report
                                    // fails here.
                                    EXPECT_GT(done, lastDone);
                                    lastDone = done;
                                    lastTotal = total;
                                  },
                                  &error),
            0)
      << error;
  EXPECT_TRUE(flashHolds(0, bytes.data(), bytes.size()));
  EXPECT_EQ(lastDone, bytes.size());
  EXPECT_EQ(lastTotal, bytes.size());
  EXPECT_TRUE(std::all_of(window.begin() + kConfPageOffset, window.end(), [](uint8_t b) { return b == 0xC7; }));
  // The short piece first, at the end; whole aligned transfers down to 0.
  // Only the first piece ends inside a page (written back whole).
  EXPECT_EQ(writeAddresses(), (std::vector<uint32_t>{kFlashWindow + 0x20000, kFlashWindow + 0x25000,
                                                     kFlashWindow + 0x10000, kFlashWindow,
                                                     kParamWindow}));  // the page restored last
}

// A host adapter that takes 16 KiB at most: the firmware's 64 KiB buffer is
// cut down to it, and the whole image is still written.
TEST_F(FlashUpdateTest, HostLimitedBelowTheFirmwareBuffer) {
  // SetUp has already started a bridge without the transfer limit, so that bench is taken down
  // before another is set up. The framework calls TearDown once more after the test.
  TearDown();
  sim::BridgeConfig c;
  c.modelId = 7;
  c.flashSize = 4u << 20;
  c.bootMode = "flash";
  c.maxTransferLength = 0x4000;
  useBench({c});
  ASSERT_EQ(SptiUpdate_p().fw_write_unlock(device()), 0);  // flash writes follow the unlock
  std::vector<uint8_t> big(0x8000);
  // Shows that the limit is really in force: a read of 0x8000 bytes, twice the limit, is refused.
  EXPECT_EQ(SptiUsb_p().read_mem(device(), kFlashWindow, big.data(), 0x8000), platform::kErrorInvalidParameter);
  uint32_t size = 0;
  ASSERT_EQ(SptiUsb_p().get_fw_max_bufSize(device(), &size), 0);
  EXPECT_EQ(size, 0x4000u);

  const std::string image = files.image("new.bin", FwImageRecipe{}, 0x25100 - 2048);
  const std::vector<uint8_t> bytes = fileBytes(image);
  host().clear();
  std::string error;
  ASSERT_EQ(update.write_fw_image(device(), image, nullptr, &error), 0) << error;
  EXPECT_TRUE(flashHolds(0, bytes.data(), bytes.size()));
  // Covers every request of the update, reads as well as writes.
  for (const RecordedRequest& r : host().requests()) EXPECT_LE(r.length, 0x4000u);
}

// Nothing reaches the device for an image that cannot be written whole.
TEST_F(FlashUpdateTest, DamagedOrBadlyLaidOutImagesAreRefusedBeforeWriting) {
  std::vector<uint8_t> flipped = buildFwImage({}, patternPayload(30000, 2));
  // Byte 20000 lies in the payload, which the CRC covers from offset 2048 on.
  flipped[20000] ^= 1;
  std::vector<uint8_t> truncated = buildFwImage({}, patternPayload(30000, 2));
  truncated.resize(20000);
  FwImageRecipe fileOverlap;
  // The file is 2048 + 30000 = 32048 bytes. A starts at 0x1000 while B runs from 0x800 to 0x17FF,
  // so they share file bytes; their flash ranges stay apart, leaving the file overlap as the only
  // fault.
  fileOverlap.regionA = fw::Region{0x1000, 0x10000, 32048 - 0x1000};
  fileOverlap.regionB = fw::Region{0x800, 0x0, 0x1000};
  FwImageRecipe flashOverlap;
  // The reverse case: the regions only touch in the file, but B's flash range 0x1800 to 0x1FFF
  // lies inside A's.
  flashOverlap.regionA = fw::Region{0x1000, 0x1000, 32048 - 0x1000};
  flashOverlap.regionB = fw::Region{0x800, 0x1800, 0x800};
  FwImageRecipe outside;  // beyond 24-bit flash offsets
  outside.regionA = fw::Region{0, 0xFFF000, 32048};
  FwImageRecipe beyond;
  beyond.regionA = fw::Region{0, 0, 0x20000};
  FwImageRecipe straddle;  // file longer than its region
  straddle.regionA = fw::Region{0, 0, 0x1000};
  // Keeps the CRC range within the first 0x1000 bytes, so that the image is refused for its layout
  // and not for its checksum.
  straddle.crcRange = std::make_pair(0x800u, 0x800u);
  const std::string oversized = files.write("oversized.bin", {});
  // One byte above 64 MiB.
  std::filesystem::resize_file(oversized, (64u << 20) + 1);  // sparse: never read
  const std::pair<const char*, std::string> cases[] = {
      {"CRC check failed", files.write("flipped.bin", flipped)},
      {"CRC check failed", files.write("truncated.bin", truncated)},
      {"overlap in the file", files.image("file-overlap.bin", fileOverlap, 30000)},
      {"overlap in flash", files.image("flash-overlap.bin", flashOverlap, 30000)},
      {"outside the flash's 16 MiB", files.image("outside.bin", outside, 30000)},
      {"beyond the file", files.image("beyond.bin", beyond, 30000)},
      {"Invalid range.", files.image("straddle.bin", straddle, 30000)},
      {"Unable to open binfile", files.dir() + "/missing.bin"},
      {"Image too large", oversized},
  };
  for (const auto& [expected, path] : cases) {
    host().clear();
    // A full copy of the flash, to prove that a refused image changed no byte, whatever requests
    // were sent.
    const std::vector<uint8_t> before = bridge().flash();
    LogCapture log;
    std::string error;
    EXPECT_EQ(update.write_fw_image(device(), path, {}, &error), -1) << path;
    EXPECT_NE(error.find(expected), std::string::npos) << error;
    EXPECT_EQ(writes(), 0u) << path;
    EXPECT_EQ(log.count("[CRITICAL]SptiUpdate::write_fw_image(") , 1u) << log.joined();
    EXPECT_EQ(log.count(") FwUpdate fail! "), 1u);
    EXPECT_TRUE(bridge().flash() == before);
  }
}

// Unlike a failed comparison, a write that returns an error status is not tried again. The skip
// lets the first write, the short piece at 0x30000, pass; the second fails and ends the update,
// hence two data writes.
TEST_F(FlashUpdateTest, WriteFailureStopsTheImage) {
  sim::FaultSpec fault;
  fault.kind = sim::FaultSpec::Kind::Status;
  fault.command = cmd::kMemWriteData;
  fault.skip = 1;
  bridge().addFault(fault);
  const std::string image = files.image("new.bin", FwImageRecipe{}, 0x30000);
  std::string error;
  testing::internal::CaptureStdout();
  EXPECT_EQ(update.write_fw_image(device(), image, {}, &error), -1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(error, "Exceed write retry times.");
  EXPECT_EQ(writes(), 2u);
  EXPECT_EQ(countRequests(kOpWrite, cmd::kMemWriteAddr) , 2u);  // the page is not restored
}

}  // namespace
