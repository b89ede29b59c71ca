// What a healthy bridge answers to the commands the host's core relies on.
#include <gtest/gtest.h>

#include <string>

#include "vendor_request.h"

using namespace simtest;
namespace cmd = protocol::cmd;

namespace {

// Keeps the padding, so the tests can check that a field is filled to its full width.
std::string inquiryText(const std::vector<uint8_t>& d, size_t from, size_t size) {
  return std::string(d.begin() + from, d.begin() + from + size);
}

// The buffer starts as 0xEE, which is no space, so a byte that the bridge failed to fill would
// show up in the text comparisons.
std::vector<uint8_t> inquiry(sim::Bridge& bridge, sim::Reply* reply) {
  const uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
  std::vector<uint8_t> data(36, 0xEE);
  *reply = bridge.execute(cdb, sizeof cdb, sim::Direction::In, data.data(), 36);
  return data;
}

TEST(BridgeCommands, InquiryCarriesIdentityPaddedWithSpaces) {
  sim::BridgeConfig config;
  config.vendor = "KX";
  config.product = "Bench Disk";
  config.productRevision = "1.01";
  config.peripheralType = 5;
  sim::Bridge bridge(config);
  sim::Reply reply;
  const auto d = inquiry(bridge, &reply);
  ASSERT_EQ(reply.status, sim::kStatusGood);
  EXPECT_EQ(d[0], 5);
  // A shorter name is filled up on the right: "KX" is followed by six spaces to make the eight
  // bytes of the vendor field. The product field has 16 bytes and the revision four.
  EXPECT_EQ(inquiryText(d, 8, 8), "KX      ");
  EXPECT_EQ(inquiryText(d, 16, 16), "Bench Disk      ");
  EXPECT_EQ(inquiryText(d, 32, 4), "1.01");
}

// Only 1.00 and 2.00 lead to the lower base. The unknown revision 9.99 gets the upper one, which
// makes that the fallback.
TEST(BridgeCommands, RevisionSelectsMiscRegisterBase) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"1.00", 0xB3500000}, {"2.00", 0xB3500000}, {"1.01", 0xB3700000},
      {"2.02", 0xB3700000}, {"9.99", 0xB3700000},
  };
  for (const auto& [revision, base] : cases) {
    sim::BridgeConfig config;
    config.productRevision = revision;
    EXPECT_EQ(sim::Bridge(config).miscRegBase(), base) << revision;
  }
}

TEST(BridgeCommands, TestUnitReadyIsGood) {
  sim::Bridge bridge{sim::BridgeConfig{}};
  // All zeros is a complete command, since opcode 0 is TEST UNIT READY. It has no data phase,
  // hence the null buffer and the length of 0.
  const uint8_t cdb[6] = {};
  EXPECT_EQ(bridge.execute(cdb, 6, sim::Direction::None, nullptr, 0).status, sim::kStatusGood);
}

TEST(BridgeCommands, RegistersReadBackWhatWasWrittenAndUnknownReadZero) {
  sim::Bridge bridge{sim::BridgeConfig{}};
  // The address is built from the bridge's own base because that depends on the product revision.
  const uint32_t track = bridge.miscRegBase() + protocol::reg::kTrackId;
  std::vector<uint8_t> value(4);
  ASSERT_EQ(readCommand(bridge, cmd::kRegRead, track, value).status, sim::kStatusGood);
  EXPECT_EQ(le32(value), 0u);

  ASSERT_EQ(writeCommand(bridge, cmd::kRegWrite, track, le32(0x12345678)).status, sim::kStatusGood);
  ASSERT_EQ(readCommand(bridge, cmd::kRegRead, track, value).status, sim::kStatusGood);
  EXPECT_EQ(le32(value), 0x12345678u);
  // Direct access has to show the same register contents as the read command, as other tests may
  // use either.
  EXPECT_EQ(bridge.readRegister(track), 0x12345678u);
}

// A bench that runs for a whole shift: the trace keeps the latest
// commands, not all of them.
TEST(BridgeCommands, TraceKeepsTheLatestCommandsOnly) {
  sim::Bridge bridge{sim::BridgeConfig{}};
  std::vector<uint8_t> value(4);
  // 40000 commands are well over the upper bound checked below. The accepted range of 8192 to
  // 16384 leaves the bridge free to drop old entries in batches instead of one at a time.
  for (uint32_t i = 0; i < 40000; ++i) (void)readCommand(bridge, cmd::kRegRead, i * 4, value);
  EXPECT_GE(bridge.trace().size(), 8192u);
  EXPECT_LE(bridge.trace().size(), 16384u);
  const sim::TraceEntry& last = bridge.trace().back();
  // The last parameter is 39999 * 4 = 159996 or 0x270FC. Only its two low bytes are compared,
  // stored low byte first as FC and 70, hence the mask that leaves 0x70FC.
  EXPECT_EQ(last.cdb[protocol::kCdbParamOffset] | last.cdb[protocol::kCdbParamOffset + 1] << 8, (39999 * 4) & 0xFFFF);
}

TEST(BridgeCommands, LinkStateShowsSuperSpeed) {
  sim::Bridge bridge{sim::BridgeConfig{}};
  std::vector<uint8_t> value(4);
  ASSERT_EQ(readCommand(bridge, cmd::kRegRead, protocol::kUsb3LinkStateReg, value).status,
            sim::kStatusGood);
  // Only the low three bits hold the state that is checked here, so the others may take any value.
  EXPECT_EQ(le32(value) & 7, 4u);
}

TEST(BridgeCommands, FirmwareQueriesAnswerFromConfig) {
  sim::BridgeConfig config;
  config.maxBufSize = 0x8000;
  config.jedecId = 0x001640C8;
  sim::Bridge bridge(config);

  std::vector<uint8_t> size(4);
  ASSERT_EQ(readCommand(bridge, cmd::kMaxBufSize, protocol::kMaxBufSelector, size).status,
            sim::kStatusGood);
  EXPECT_EQ(le32(size), 0x8000u);

  std::vector<uint8_t> id(4);
  ASSERT_EQ(readCommand(bridge, cmd::kFlashId, 0, id).status, sim::kStatusGood);
  // The id travels lowest byte first, so 0x001640C8 arrives as C8 40 16 00.
  EXPECT_EQ(id, (std::vector<uint8_t>{0xC8, 0x40, 0x16, 0x00}));

  std::vector<uint8_t> first(protocol::kDebugVarsLength), second(protocol::kDebugVarsLength);
  ASSERT_EQ(readCommand(bridge, cmd::kDebugVars, 0, first).status, sim::kStatusGood);
  ASSERT_EQ(readCommand(bridge, cmd::kDebugVars, 0, second).status, sim::kStatusGood);
  // The contents are left open, but two reads in a row must agree.
  EXPECT_EQ(first, second);
}

TEST(BridgeCommands, TraceRecordsEveryCommand) {
  sim::Bridge bridge{sim::BridgeConfig{}};
  std::vector<uint8_t> id(4);
  (void)readCommand(bridge, cmd::kFlashId, 0, id);
  (void)readCommand(bridge, 0x77, 0, id);
  ASSERT_EQ(bridge.trace().size(), 2u);
  EXPECT_EQ(bridge.trace()[0].cdb[protocol::kCdbCommandByte], cmd::kFlashId);
  EXPECT_EQ(bridge.trace()[0].direction, sim::Direction::In);
  EXPECT_EQ(bridge.trace()[0].length, 4u);
  // Command 0x77 is refused, yet it is recorded along with its failing status, so the trace shows
  // what was asked and not just what worked.
  EXPECT_EQ(bridge.trace()[1].status, sim::kStatusCheckCondition);
  bridge.clearTrace();
  EXPECT_TRUE(bridge.trace().empty());
}

}  // namespace
