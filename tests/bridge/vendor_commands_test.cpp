// Vendor commands against the simulated bridge.
#include "bridge/spti_usb_p.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "bridge/write_segments.h"
#include "log_capture.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"
#include "recording_host.h"
#include "sim/bridge.h"

namespace {

using namespace protocol;

// A start inside a page is first cut at the page end: from 0xF80, 128 bytes reach 0x1000, and 172
// of the 300 remain. Aligned data then goes in pieces of the chunk size, with a smaller transfer
// size for the tail: 0x24000 gives two pieces of 0x10000 and one of 0x4000. A length below its
// transfer size marks a piece that fills only part of a page, such as the last 0x100 bytes of
// 0x1100.
TEST(WriteSegments, Cutting) {
  struct Case {
    const char* name;
    uint32_t address, length, chunk;
    std::vector<WriteSegment> expected;
  } cases[] = {
      {"unaligned start crossing a page", 0x20000F80, 300, 4096,
       {{0x20000F80, 128, 4096}, {0x20001000, 172, 4096}}},
      {"aligned, size lowered for the tail", 0x20000000, 0x24000, 0x10000,
       {{0x20000000, 0x10000, 0x10000}, {0x20010000, 0x10000, 0x10000}, {0x20020000, 0x4000, 0x4000}}},
      {"aligned with a short tail", 0x20000000, 0x1100, 0x10000,
       {{0x20000000, 0x1000, 0x1000}, {0x20001000, 0x100, 0x1000}}},
      {"unaligned start, aligned middle", 0x20000800, 0x3800, 0x2000,
       {{0x20000800, 0x800, 0x1000}, {0x20001000, 0x2000, 0x2000}, {0x20003000, 0x1000, 0x1000}}},
      {"nothing", 0x20000000, 0, 4096, {}},
  };
  for (const Case& c : cases) {
    const auto segments = cut_write_segments(c.address, c.length, c.chunk);
    // Stops on a wrong count, since the loop indexes both lists.
    ASSERT_EQ(segments.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < segments.size(); ++i) {
      EXPECT_EQ(segments[i].address, c.expected[i].address) << c.name << " #" << i;
      EXPECT_EQ(segments[i].length, c.expected[i].length) << c.name << " #" << i;
      EXPECT_EQ(segments[i].transferSize, c.expected[i].transferSize) << c.name << " #" << i;
    }
  }
}

// An opcode missing from the table counts as data going out, so a new command that reads needs an
// entry of its own.
TEST(DirectionTable, OpcodesMapToDirections) {
  EXPECT_EQ(SptiUsb_p::direction_of(0xE2), SCSI_IOCTL_DATA_IN);
  EXPECT_EQ(SptiUsb_p::direction_of(0xE3), SCSI_IOCTL_DATA_OUT);
  EXPECT_EQ(SptiUsb_p::direction_of(0xE4), SCSI_IOCTL_DATA_IN);
  EXPECT_EQ(SptiUsb_p::direction_of(0xE5), SCSI_IOCTL_DATA_OUT);
  EXPECT_EQ(SptiUsb_p::direction_of(0x12), SCSI_IOCTL_DATA_OUT);  // not in the table
}

// Gives each test a default bridge that is still locked; tests that write flash or the parameter
// window call unlock first.
class VendorTest : public SimBridgeTest {
 protected:
  void SetUp() override { useBench({sim::BridgeConfig{}}); }
  // The caller's write unlock, which flash and parameter window writes need.
  void unlock() { ASSERT_EQ(usb.fw_write_unlock(device()), 0); }
  SptiUsb_p usb;
};

// Only the direction of the request matters here. The status is ignored, and output is captured
// because a rejected command may print its sense data.
TEST_F(VendorTest, UnknownOpcodeIsSentAsWrite) {
  CdbBlock cdb;
  cdb.length() = 16;
  cdb.cdb()[0] = 0xE7;
  uint8_t data[4] = {};
  testing::internal::CaptureStdout();
  (void)usb.send_vendor_cmd(device(), cdb, data, 4, 10, 0, nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(host().requests().at(0).direction, SCSI_IOCTL_DATA_OUT);
}

// The 300 bytes from 0xF80 touch two pages. Two agreeing reads for each make four, followed by one
// address command and one data command per page.
TEST_F(VendorTest, UnalignedWriteIsReadModifyWriteOfEachPage) {
  auto& flash = bridge().flash();
  std::iota(flash.begin(), flash.begin() + 0x3000, uint8_t{1});
  const std::vector<uint8_t> before(flash.begin(), flash.begin() + 0x3000);
  std::vector<uint8_t> data(300, 0xAB);
  unlock();
  // The unlock is itself a memory read, so it has to be forgotten before reads are counted.
  host().clear();
  ASSERT_EQ(usb.write_mem(device(), 0x20000F80, data.data(), 300, 4096), 0);

  // Each page is read until two reads agree (twice here), then written back.
  EXPECT_EQ(countRequests(kOpRead, cmd::kMemRead), 4u);
  EXPECT_EQ(countRequests(kOpWrite, cmd::kMemWriteAddr), 2u);
  EXPECT_EQ(countRequests(kOpWrite, cmd::kMemWriteData), 2u);
  // Checks all three pages, so that a neighbouring byte damaged by writing back whole pages would
  // show.
  for (uint32_t i = 0; i < 0x3000; ++i) {
    const bool written = i >= 0xF80 && i < 0xF80 + 300;
    ASSERT_EQ(flash[i], written ? 0xAB : before[i]) << "offset " << i;
  }
}

TEST_F(VendorTest, AlignedWriteGoesInWholeTransfers) {
  std::vector<uint8_t> data(0x24000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31);
  unlock();
  // Without this the unlock's read would break the check that no page was read.
  host().clear();
  ASSERT_EQ(usb.write_mem(device(), kFlashWindow, data.data(), data.size(), 0x10000), 0);
  EXPECT_EQ(countRequests(kOpRead, cmd::kMemRead), 0u);  // no read-modify-write
  std::vector<uint32_t> lengths;
  for (const RecordedRequest& r : host().requests())
    if (r.cdb[4] == cmd::kMemWriteData) lengths.push_back(r.length);
  // 0x24000 bytes with a limit of 0x10000 make two full transfers and a tail of 0x4000.
  EXPECT_EQ(lengths, (std::vector<uint32_t>{0x10000, 0x10000, 0x4000}));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), bridge().flash().begin()));
}

TEST_F(VendorTest, WriteStopsAtFirstFailingSegment) {
  sim::FaultSpec fault;
  fault.kind = sim::FaultSpec::Kind::Status;
  fault.command = cmd::kMemWriteData;
  // Lets the first data command pass and hits the second, so the failure comes in the middle of
  // the write.
  fault.skip = 1;
  bridge().addFault(fault);
  std::vector<uint8_t> data(0x3000, 0x11);
  unlock();
  LogCapture log;
  host().clear();
  testing::internal::CaptureStdout();
  // The caller gets 1 for the failed write, while the device status 2 appears only in the log.
  EXPECT_EQ(usb.write_mem(device(), kFlashWindow, data.data(), data.size(), 4096), 1);
  testing::internal::GetCapturedStdout();
  // The data spans three pages, and the third is never sent after the second fails.
  EXPECT_EQ(countRequests(kOpWrite, cmd::kMemWriteData), 2u);
  EXPECT_EQ(log.count("[CRITICAL]SptiUsb_p::_write_data("), 1u) << log.joined();
  EXPECT_EQ(log.count(") Write data fail.\n"), 1u);
  EXPECT_EQ(log.count("Error: 0x2. (VND_CMD = 0x11, subcmd = 0x00)"), 1u);
}

// The page lies behind kConfPageOffset in the parameter window. Writing 100 bytes must change just
// those: the bytes before the offset and the first one after the 100 keep their old values.
TEST_F(VendorTest, ConfigurationPageKeepsTheBootSignatureHalf) {
  auto& window = bridge().paramWindow();
  for (uint32_t i = 0; i < kParamWindowSize; ++i) window[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> page(kConfPageSize, 0xC3);
  unlock();
  ASSERT_EQ(usb.write_conf_page(device(), page.data(), 100), 0);
  for (uint32_t i = 0; i < kConfPageOffset; ++i) ASSERT_EQ(window[i], static_cast<uint8_t>(i));
  for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(window[kConfPageOffset + i], 0xC3);
  EXPECT_EQ(window[kConfPageOffset + 100], static_cast<uint8_t>(kConfPageOffset + 100));

  std::vector<uint8_t> back(kConfPageSize);
  // The buffer holds one page only, so the clamp is also what keeps this read from running past
  // its end.
  ASSERT_EQ(usb.read_conf_page(device(), back.data(), 4096), 0);  // clamped to 2048
  EXPECT_TRUE(std::equal(back.begin(), back.end(), window.begin() + kConfPageOffset));
}

TEST_F(VendorTest, RegisterReadFailureLogsTheCommand) {
  sim::FaultSpec fault;
  fault.kind = sim::FaultSpec::Kind::Status;
  fault.command = cmd::kRegRead;
  bridge().addFault(fault);
  LogCapture log;
  uint8_t value[4];
  testing::internal::CaptureStdout();
  EXPECT_EQ(usb.read_reg(device(), 0xB37000C8, value, 4), 2);
  testing::internal::GetCapturedStdout();
  // Register reads are logged under the name read_flash; the command byte in the message tells
  // which read it was.
  ASSERT_EQ(log.count("[CRITICAL]SptiUsb_p::read_flash("), 1u) << log.joined();
  EXPECT_EQ(log.count(") Error: 0x2. (VND_CMD = 0xa2)\n"), 1u);
}

TEST_F(VendorTest, FlashIdentificationAndDebugVariables) {
  uint8_t id[4] = {};
  ASSERT_EQ(usb.read_flash_id(device(), id), 0);
  // The identification arrives as four bytes, lowest first.
  EXPECT_EQ(le::get32(id), bridge().config().jedecId);
  uint8_t vars[kDebugVarsLength];
  EXPECT_EQ(usb.get_fw_dbgvars(device(), vars), 0);
}

// The default bridge runs its boot ROM (raw boot mode 0).
TEST_F(VendorTest, UnlockReadsTheRomOrGoldenBlockInBootRom) {
  host().clear();
  testing::internal::CaptureStdout();
  EXPECT_EQ(usb.fw_write_unlock(device()), 0);
  testing::internal::GetCapturedStdout();
  // The unlock may send other requests before it, but the block read has to be the last one.
  const RecordedRequest& read = host().requests().back();
  EXPECT_EQ(read.cdb[4], cmd::kMemRead);
  // The address sits in the command block from byte 8 on, lowest byte first.
  EXPECT_EQ(le::get32(read.cdb.data() + 8), kUnlockBlockRomOrGolden.address);
  EXPECT_EQ(read.length, kUnlockBlockRomOrGolden.length);
}

// The firmware refuses flash and parameter window writes until the write
// unlock read; the caller must unlock first.
TEST_F(VendorTest, WritesBeforeTheUnlockAreRefusedByTheFirmware) {
  // A copy taken before the attempts, to compare with the live window afterwards.
  const std::vector<uint8_t> window = bridge().paramWindow();
  std::vector<uint8_t> page(kConfPageSize, 0xC3);
  testing::internal::CaptureStdout();
  EXPECT_NE(usb.write_conf_page(device(), page.data(), 100), 0);
  EXPECT_NE(usb.write_mem(device(), kFlashWindow, page.data(), 4096, 4096), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(bridge().paramWindow(), window);
  // The refused page was filled with 0xC3, so 0xFF shows that nothing was written.
  EXPECT_EQ(bridge().flash()[0], 0xFF);
  unlock();
  // The same call that failed above succeeds once the unlock is done.
  EXPECT_EQ(usb.write_conf_page(device(), page.data(), 100), 0);
}

// Sets up no bridge, since each row below builds one with its own settings.
class BridgeVariantTest : public SimBridgeTest {};

// The revisions 1.00 and 2.00 use the old register base, the other listed ones the new base. The
// object asks for the revision once and uses it for later reads as well.
TEST_F(BridgeVariantTest, RegisterBaseFollowsProductRevision) {
  struct Case {
    const char* revision;
    uint32_t base;
  } cases[] = {{"1.00", kMiscRegBaseOld}, {"2.00", kMiscRegBaseOld}, {"1.01", kMiscRegBaseNew},
               {"1.02", kMiscRegBaseNew}, {"2.02", kMiscRegBaseNew}, {"3.10", kMiscRegBaseNew}};
  for (const Case& c : cases) {
    sim::BridgeConfig config;
    config.productRevision = c.revision;
    useBench({config});
    SptiUsb_p usb;
    uint8_t value[4];
    ASSERT_EQ(usb.read_misc_reg(device(), reg::kScratch14, value, 4), 0);
    ASSERT_EQ(usb.read_misc_reg(device(), reg::kTrackId, value, 4), 0);
    EXPECT_EQ(countRequests(0x12), 1u) << c.revision;  // one INQUIRY for both reads
    for (const RecordedRequest& r : host().requests()) {
      // Skips the INQUIRY, which carries no register address.
      if (r.cdb[0] != kOpRead) continue;
      // Drops the low byte, the register's offset, which leaves the base to compare.
      EXPECT_EQ(le::get32(r.cdb.data() + 8) & 0xFFFFFF00u, c.base) << c.revision;
    }
    TearDown();
  }
}

// Answers are held between 0x1000 and 0x10000: 0x20000 comes down to 0x10000, and 0x800 goes up to
// 0x1000. When the command is rejected, the caller gets status 2 and still a usable size, the
// minimum.
TEST_F(BridgeVariantTest, MaxBufferSizeIsClamped) {
  struct Case {
    uint32_t answer;
    bool rejected;
    int32_t status;
    uint32_t size;
  } cases[] = {{0x8000, false, 0, 0x8000},   {0x20000, false, 0, 0x10000},
               {0x800, false, 0, 0x1000},    {0x10000, true, 2, 0x1000}};
  for (const Case& c : cases) {
    sim::BridgeConfig config;
    config.maxBufSize = c.answer;
    if (c.rejected) config.rejectedCommands.insert(cmd::kMaxBufSize);
    useBench({config});
    LogCapture log;
    // Starts at 0, so the check also proves that a size is stored when the command fails.
    uint32_t size = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(SptiUsb_p().get_fw_max_bufSize(device(), &size), c.status);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(size, c.size) << c.answer;
    EXPECT_EQ(log.count("Fail or command not support."), c.rejected ? 1u : 0u);
    TearDown();
  }
}

}  // namespace
