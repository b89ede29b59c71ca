// A verified write skips the pieces the flash already holds: a re-run of an
// unchanged image only reads; a piece that differs, or whose range could not
// be read or read back damaged, is written as before; the write order stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "bridge/fw_image_check.h"
#include "flash_bench_test.h"
#include "bridge/sptiupdate.h"
#include "bridge/sptiupdate_p.h"
#include "image_files.h"
#include "log_capture.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"
#include "recording_host.h"
#include "sim/bridge.h"

namespace {

using namespace protocol;

// The image of these tests: 0x25100 bytes, region A from 0 to its end, so
// its pieces from the end are 0x20000 (0x5100 bytes), 0x10000 and 0.
constexpr uint32_t kImageSize = 0x25100;

class FlashSkipTest : public FlashBenchTest {
 protected:
  void SetUp() override {
    FlashBenchTest::SetUp();
    image = files.image("new.bin", FwImageRecipe{}, kImageSize - 2048);
    bytes.resize(get_bin_size(image));
    std::FILE* f = std::fopen(image.c_str(), "rb");
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
  // Where the bridge was told to write, as it received the commands.
  std::vector<uint32_t> writtenAddresses() {
    std::vector<uint32_t> out;
    for (const sim::TraceEntry& e : bridge().trace())
      if (e.cdb[0] == kOpWrite && e.cdb[4] == cmd::kMemWriteAddr) out.push_back(le::get32(&e.cdb[8]));
    return out;
  }
  std::vector<uint32_t> readAddresses() {
    std::vector<uint32_t> out;
    for (const sim::TraceEntry& e : bridge().trace())
      if (e.cdb[0] == kOpRead && e.cdb[4] == cmd::kMemRead) out.push_back(le::get32(&e.cdb[8]));
    return out;
  }
  bool flashHoldsImage() { return std::equal(bytes.begin(), bytes.end(), bridge().flash().begin()); }
  int32_t writeImage(SptiUpdate& update, uint64_t* lastDone = nullptr) {
    std::string error;
    const int32_t status = update.write_fw_image(
        device(), image, [&](uint64_t done, uint64_t) { if (lastDone) *lastDone = done; }, &error);
    EXPECT_EQ(status, 0) << error;
    return status;
  }

  ImageFiles files;
  std::string image;
  std::vector<uint8_t> bytes;
};

// The flash holds the image from a first run; then one change (or none)
// before the second run, which writes exactly the pieces that differ, in
// the order of the first run (end first, start last), and restores the page.
TEST_F(FlashSkipTest, ReRunWritesOnlyThePiecesThatDiffer) {
  struct Case {
    const char* name;
    std::vector<uint32_t> flipped;  // flash offsets changed after the first run
    bool rewriteAll;
    std::vector<uint32_t> written;
  };
  const Case cases[] = {
      {"unchanged", {}, false, {kParamWindow}},
      {"one middle piece", {0x18000}, false, {kFlashWindow + 0x10000, kParamWindow}},
      {"the end piece", {0x25000}, false, {kFlashWindow + 0x20000, kFlashWindow + 0x25000, kParamWindow}},
      {"only the start block", {0x10}, false, {kFlashWindow, kParamWindow}},
      {"start and middle", {0x10, 0x18000}, false, {kFlashWindow + 0x10000, kFlashWindow, kParamWindow}},
      {"rewrite all, unchanged", {}, true,
       {kFlashWindow + 0x20000, kFlashWindow + 0x25000, kFlashWindow + 0x10000, kFlashWindow, kParamWindow}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SptiUpdate first;
    ASSERT_EQ(writeImage(first), 0);
    for (uint32_t offset : c.flipped) bridge().flash()[offset] ^= 0x01;
    bridge().clearTrace();
    SptiUpdate again;
    again.set_rewrite_all(c.rewriteAll);
    uint64_t lastDone = 0;
    ASSERT_EQ(writeImage(again, &lastDone), 0);
    EXPECT_EQ(writtenAddresses(), c.written);
    EXPECT_TRUE(flashHoldsImage());
    EXPECT_EQ(lastDone, bytes.size());  // progress counts skipped bytes too
    // Every piece was read before it was (or was not) written.
    const std::vector<uint32_t> reads = readAddresses();
    for (uint32_t piece : {0x20000u, 0x10000u, 0x0u}) {
      if (!c.rewriteAll) {
        EXPECT_NE(std::find(reads.begin(), reads.end(), kFlashWindow + piece), reads.end()) << piece;
      }
    }
  }
}

// A pre-read that fails or comes back damaged never lets a piece be
// skipped: it is written and read back as without the pre-read.
TEST_F(FlashSkipTest, UnconfirmedPiecesAreWritten) {
  struct Case {
    const char* name;
    sim::FaultSpec::Kind kind;
    int count;  // the transport sends a failed request twice
    const char* logged;
  };
  const Case cases[] = {
      {"damaged once", sim::FaultSpec::Kind::CorruptRead, 1, nullptr},
      {"read fails", sim::FaultSpec::Kind::DriverError, 2, "failed (31): writing the piece."},
  };
  SptiUpdate update;
  ASSERT_EQ(update.load_fwsig(image), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(update.write_flash(device(), 0x10000, bytes.data() + 0x10000, 0x10000, 0x10000, 3), 0);
    sim::FaultSpec fault;
    fault.kind = c.kind;
    fault.command = cmd::kMemRead;
    fault.count = c.count;
    bridge().clearFaults();
    bridge().addFault(fault);
    bridge().clearTrace();
    LogCapture log;
    ASSERT_EQ(update.write_flash(device(), 0x10000, bytes.data() + 0x10000, 0x10000, 0x10000, 3), 0);
    EXPECT_EQ(writtenAddresses(), std::vector<uint32_t>{kFlashWindow + 0x10000});
    EXPECT_EQ(bridge().faultHits(), std::vector<int>{c.count});
    if (c.logged) {
      EXPECT_EQ(log.count(c.logged), 1u) << log.joined();
    }
    EXPECT_TRUE(std::equal(bytes.begin() + 0x10000, bytes.begin() + 0x20000, bridge().flash().begin() + 0x10000));
  }
}

}  // namespace
