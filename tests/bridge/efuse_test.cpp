// eFuse: the IC identifier in each boot mode, programming that stops at a
// programmed byte, and the user UUID.
#include <gtest/gtest.h>

#include <regex>

#include "bridge/spti_periph.h"
#include "log_capture.h"
#include "protocol/vendor_protocol.h"
#include "recording_host.h"
#include "sim/bridge.h"

namespace {

using namespace protocol;

class EfuseTest : public SimBridgeTest {
 protected:
  void start(const char* bootMode) {
    sim::BridgeConfig c;
    c.modelId = 7;
    c.icId = 0x1234ABCD;
    c.bootMode = bootMode;
    useBench({c});
  }
  SptiPeriph periph;
};

TEST_F(EfuseTest, IcIdFromEfuseInRomAndFromFirmwareOtherwise) {
  const std::pair<const char*, uint8_t> cases[] = {{"rom", cmd::kEfuseRead}, {"flash", cmd::kIcId}};
  // The same id is expected by both routes, so the request count is what tells them apart: one
  // eFuse read in ROM, one firmware command in flash mode.
  for (const auto& [mode, command] : cases) {
    start(mode);
    uint32_t id = 0;
    ASSERT_EQ(periph.efuse_read_ic_uuid(device(), &id), 0) << mode;
    EXPECT_EQ(id, 0x1234ABCDu) << mode;
    EXPECT_EQ(countRequests(kOpRead, command), 1u) << mode;
    // Called by hand to remove this bench before the next mode installs its own; the framework
    // calls it once more at the end of the test.
    TearDown();
  }
}

TEST_F(EfuseTest, IcIdReadFailureKeepsNotRead) {
  start("flash");
  sim::FaultSpec fault;
  fault.kind = sim::FaultSpec::Kind::Status;
  // Only the firmware's id command is made to fail, so the bench set up by start is otherwise
  // unaffected.
  fault.command = cmd::kIcId;
  bridge().addFault(fault);
  LogCapture log;
  uint32_t id = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(periph.efuse_read_ic_uuid(device(), &id), 2);
  testing::internal::GetCapturedStdout();
  // The id was 0 before the call, so all ones shows that the failing read sets it and does not
  // leave the caller's value.
  EXPECT_EQ(id, 0xFFFFFFFFu);
  EXPECT_EQ(log.count("[CRITICAL]SptiPeriph::efuse_read_ic_uuid("), 1u) << log.joined();
  EXPECT_EQ(log.count(") Flash read failed.\n"), 1u);
}

TEST_F(EfuseTest, WriteStopsAtTheFirstProgrammedByte) {
  start("flash");
  // Programmed beforehand, in the middle of the range to be written. Bytes 0x80 to 0x84 take 0xA0
  // to 0xA4, the write stops at 0x85, and 0x86 keeps the 0xFF of an unprogrammed byte. That makes
  // five write requests, not sixteen.
  bridge().efuse()[0x85] = 0x12;
  uint8_t data[16];
  for (int i = 0; i < 16; ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
  LogCapture log;
  EXPECT_EQ(periph.efuse_write(device(), 0x80, data, 16), -1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bridge().efuse()[0x80 + i], 0xA0 + i);
  EXPECT_EQ(bridge().efuse()[0x85], 0x12);
  EXPECT_EQ(bridge().efuse()[0x86], 0xFF);
  EXPECT_EQ(countRequests(kOpWrite, cmd::kEfuseWrite), 5u);
  EXPECT_EQ(log.count("[CRITICAL]SptiPeriph::efuse_is_written("), 1u) << log.joined();
  EXPECT_EQ(log.count(") 0x85 was written.(val = 0x12)\n"), 1u);
  EXPECT_EQ(log.count(") 0x84 = 0xa4\n"), 1u);  // each programmed byte is reported
}

TEST_F(EfuseTest, UserUuidIsVersionFourAndProgrammedOnce) {
  start("flash");
  std::string text;
  ASSERT_EQ(periph.efuse_write_user_uuid(device(), &text), 0);
  // The 4 opening the third group is the UUID version, and the fourth group starts with 8, 9, a or
  // b for the variant.
  EXPECT_TRUE(std::regex_match(text, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << text;
  std::string hex;
  // Two hex digits and the closing zero.
  char byte[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", bridge().efuse()[0x80 + i]);
    hex += byte;
  }
  std::string digits = text;
  digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
  EXPECT_EQ(hex, digits);  // stored in the order of its text

  std::string second;
  LogCapture log;
  // The area's first byte is already programmed, so the second try stops at 0x80 and gets its own
  // return code.
  EXPECT_EQ(periph.efuse_write_user_uuid(device(), &second), kEfuseAlreadyProgrammed);
  EXPECT_NE(second, text);
  EXPECT_EQ(log.count("0x80 was written."), 1u) << log.joined();
}

// A failed random source is told apart from a programmed area, and nothing
// reaches the eFuse.
TEST_F(EfuseTest, FailedRandomSourceWritesNothing) {
  start("flash");
  host().sim().setRandomSourceFault(31);
  LogCapture log;
  std::string text = "untouched";
  EXPECT_EQ(periph.efuse_write_user_uuid(device(), &text), kEfuseRandomSourceFailed);
  EXPECT_NE(kEfuseRandomSourceFailed, kEfuseAlreadyProgrammed);
  // On this failure the caller's text is left alone.
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(countRequests(kOpWrite, cmd::kEfuseWrite), 0u);
  EXPECT_EQ(bridge().efuse()[0x80], 0xFF);
  EXPECT_EQ(log.count("the system's random source failed"), 1u) << log.joined();
}

}  // namespace
