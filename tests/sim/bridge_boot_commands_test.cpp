// The simulated firmware's identity and boot commands: what each mode
// answers, the ROM request, restart, eFuse commands and their state files.
#include <gtest/gtest.h>

#include "protocol/boot_protocol.h"
#include "protocol/vendor_protocol.h"
#include "sim/bridge.h"
#include "temp_dir.h"
#include "vendor_request.h"

namespace {

using namespace protocol;
using simtest::readCommand;
using simtest::writeCommand;

// A config that boots into `mode`, with a version and chip id that are easy to recognise in the
// answers.
sim::BridgeConfig started(const char* mode) {
  sim::BridgeConfig c;
  c.modelId = 7;
  c.bootMode = mode;
  c.fwVersion = "4.5.6";
  c.icId = 0xCAFE0001;
  return c;
}

bool good(const sim::Reply& r) { return r.status == sim::kStatusGood; }

// The boot ROM reports version 0 and refuses the chip id command, whereas flash and golden
// firmware answer both. Reading the id from the eFuse works in all three modes.
TEST(SimBootCommands, EachModeAnswersItsOwn) {
  struct Case {
    const char* mode;
    uint8_t raw;
    uint32_t major;
    bool icIdCommand;
  } cases[] = {{"rom", boot::kRawBootRom, 0, false},
               {"flash", boot::kRawBootFlash, 4, true},
               {"golden", boot::kRawBootGolden, 4, true}};
  for (const Case& c : cases) {
    sim::Bridge bridge(started(c.mode));
    std::vector<uint8_t> raw(1), version(20), id(4);
    ASSERT_TRUE(good(readCommand(bridge, cmd::kBootMode, 0, raw)));
    EXPECT_EQ(raw[0], c.raw) << c.mode;
    ASSERT_TRUE(good(readCommand(bridge, cmd::kFwVersion, 0, version)));
    // The first four of the 20 bytes hold the major number in little-endian order, so "4.5.6"
    // gives 4.
    EXPECT_EQ(simtest::le32(version), c.major) << c.mode;
    EXPECT_EQ(good(readCommand(bridge, cmd::kIcId, 0, id)), c.icIdCommand) << c.mode;
    ASSERT_TRUE(good(readCommand(bridge, cmd::kEfuseRead, boot::kEfuseIcId, id)));
    EXPECT_EQ(simtest::le32(id), 0xCAFE0001u);
  }
}

TEST(SimBootCommands, RomRequestAndRestart) {
  sim::Bridge bridge(started("flash"));
  // Comes first so that the two refusals below can be put down to the wrong register and the wrong
  // value, and not to locked writes.
  ASSERT_TRUE(good(simtest::unlockWrites(bridge)));
  EXPECT_FALSE(good(writeCommand(bridge, cmd::kRomRegWrite, 0x1234, {0})));  // another register
  EXPECT_FALSE(good(writeCommand(bridge, cmd::kRomRegWrite, boot::kRomRequestRegister, {1})));
  ASSERT_TRUE(good(writeCommand(bridge, cmd::kRomRegWrite, boot::kRomRequestRegister, {0})));
  EXPECT_EQ(bridge.firmware(), sim::Firmware::Normal);  // until the restart
  EXPECT_FALSE(bridge.takeRestartRequest());
  // The command only raises a flag. Whoever drives the bridge collects it with
  // takeRestartRequest(), which also clears it, and then calls restart() to carry it out.
  ASSERT_TRUE(good(writeCommand(bridge, cmd::kRestart, 0, {0})));
  EXPECT_TRUE(bridge.takeRestartRequest());
  EXPECT_FALSE(bridge.takeRestartRequest());
  bridge.restart();
  EXPECT_EQ(bridge.firmware(), sim::Firmware::Rom);
  bridge.restart();  // the request holds for one start only
  EXPECT_EQ(bridge.firmware(), sim::Firmware::Normal);
}

TEST(SimBootCommands, EfuseCommandsCheckTheirFields) {
  sim::Bridge bridge(started("flash"));
  std::vector<uint8_t> two(2), one(1);
  // A length of two is refused here, although one byte can be read below and the chip id is read
  // as four. The next line tries address 0x100, which is out of range.
  EXPECT_FALSE(good(readCommand(bridge, cmd::kEfuseRead, 0x80, two)));
  EXPECT_FALSE(good(readCommand(bridge, cmd::kEfuseRead, 0x100, one)));
  ASSERT_TRUE(good(writeCommand(bridge, cmd::kEfuseWrite, 0x90, {0x3C})));
  // A second write can only clear bits, never set them again: 0x3C and 0xF0 have just 0x30 in
  // common, and that is what reads back.
  ASSERT_TRUE(good(writeCommand(bridge, cmd::kEfuseWrite, 0x90, {0xF0})));
  ASSERT_TRUE(good(readCommand(bridge, cmd::kEfuseRead, 0x90, one)));
  EXPECT_EQ(one[0], 0x30);
}

TEST(SimBootCommands, StateFolderKeepsEfuseAndTheRunningFirmware) {
  TempDir temp;
  const std::string dir = temp.file("bridge1");
  {
    // The inner scope ends this bridge before the second one is made, so whatever `again` knows
    // has come through the state folder.
    sim::Bridge bridge(started("flash"));
    bridge.efuse()[0x80] = 0x11;
    // The flash changes but the bridge keeps running what it booted.
    std::fill(bridge.flash().begin(), bridge.flash().begin() + 4096, 0);
    std::string error;
    ASSERT_TRUE(bridge.saveState(dir, &error)) << error;
  }
  // Configured for another mode on purpose: if it reports the normal firmware after loadState(),
  // that came from the folder and not from its own config.
  sim::Bridge again(started("rom"));
  std::string error;
  ASSERT_TRUE(again.loadState(dir, &error)) << error;
  EXPECT_EQ(again.efuse()[0x80], 0x11);
  EXPECT_EQ(again.firmware(), sim::Firmware::Normal);
  again.restart();
  EXPECT_EQ(again.firmware(), sim::Firmware::Rom);  // its image is broken now
}

}  // namespace
