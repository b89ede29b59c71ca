// Memory commands over the parameter window, the flash window and the
// unlock blocks.
#include <gtest/gtest.h>

#include "vendor_request.h"

using namespace simtest;
namespace cmd = protocol::cmd;

namespace {

class BridgeMemory : public ::testing::Test {
 protected:
  BridgeMemory() : bridge_(config()) { EXPECT_EQ(unlockWrites(bridge_).status, sim::kStatusGood); }
  static sim::BridgeConfig config() {
    sim::BridgeConfig c;
    c.flashSize = 1u << 20;
    c.maxBufSize = 0x4000;
    return c;
  }
  std::vector<uint8_t> read(uint32_t address, size_t length) {
    std::vector<uint8_t> data(length);
    EXPECT_EQ(readCommand(bridge_, cmd::kMemRead, address, data).status, sim::kStatusGood);
    return data;
  }
  sim::Bridge bridge_;
};

TEST_F(BridgeMemory, FlashStartsErasedAndKeepsWhatIsProgrammed) {
  EXPECT_EQ(read(protocol::kFlashWindow, 16), std::vector<uint8_t>(16, 0xFF));

  const uint32_t address = protocol::kFlashWindow + 0x3000;
  const auto data = pattern(0x4000, 7);  // a whole buffer: four pages at once
  ASSERT_EQ(writeMemory(bridge_, address, data).status, sim::kStatusGood);
  EXPECT_EQ(read(address, data.size()), data);
  EXPECT_EQ(read(address + 0x100, 8), std::vector<uint8_t>(data.begin() + 0x100, data.begin() + 0x108));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), bridge_.flash().begin() + 0x3000));
}

TEST_F(BridgeMemory, LastFlashPageIsWritable) {
  const uint32_t last = protocol::kFlashWindow + bridge_.config().flashSize - 4096;
  const auto data = pattern(4096, 3);
  ASSERT_EQ(writeMemory(bridge_, last, data).status, sim::kStatusGood);
  EXPECT_EQ(read(last, 4096), data);
}

TEST_F(BridgeMemory, ParameterWindowRoundTrip) {
  const auto window = pattern(protocol::kParamWindowSize, 9);
  ASSERT_EQ(writeMemory(bridge_, protocol::kParamWindow, window).status, sim::kStatusGood);
  EXPECT_EQ(read(protocol::kParamWindow, protocol::kParamWindowSize), window);
  EXPECT_EQ(bridge_.paramWindow(), window);
  // The configuration page is the second half of the window.
  const auto page = read(protocol::kParamWindow + protocol::kConfPageOffset, protocol::kConfPageSize);
  EXPECT_TRUE(std::equal(page.begin(), page.end(), window.begin() + protocol::kConfPageOffset));
}

TEST_F(BridgeMemory, UnlockBlocksReadTheSameEveryTime) {
  for (const protocol::MemBlock& block : {protocol::kUnlockBlockFlash, protocol::kUnlockBlockRomOrGolden}) {
    const auto first = read(block.address, block.length);
    EXPECT_EQ(read(block.address, block.length), first);
  }
}

bool writeProtected(const sim::Reply& r) {
  return r.status == sim::kStatusCheckCondition && r.sense[2] == sim::kSenseDataProtect &&
         r.sense[12] == sim::kAscWriteProtected;
}

// Boot and flash changes need the write unlock read of the running
// firmware's block since the last start; other writes do not.
TEST(BridgeWriteUnlock, BootAndFlashChangesWaitForTheUnlockReadSincePowerUp) {
  sim::BridgeConfig config;
  config.bootMode = "flash";  // the normal firmware: raw boot mode 1
  sim::Bridge bridge(config);
  const auto flashWrite = [&] { return writeMemory(bridge, protocol::kFlashWindow + 0x100000, pattern(4096, 1)); };
  const auto paramWrite = [&] { return writeMemory(bridge, protocol::kParamWindow, bridge.paramWindow()); };
  const auto romRequest = [&] {
    return writeCommand(bridge, cmd::kRomRegWrite, 0x2379, {0});
  };
  const std::vector<uint8_t> flash = bridge.flash();
  EXPECT_TRUE(writeProtected(flashWrite()));
  EXPECT_TRUE(writeProtected(paramWrite()));
  EXPECT_TRUE(writeProtected(romRequest()));
  EXPECT_EQ(bridge.flash(), flash);
  // Registers and eFuse are not boot or flash changes.
  EXPECT_EQ(writeCommand(bridge, cmd::kRegWrite, 0xB37000D8, le32(5)).status, sim::kStatusGood);
  EXPECT_EQ(writeCommand(bridge, cmd::kEfuseWrite, 0x80, {0x12}).status, sim::kStatusGood);

  // The other firmware's block, or part of the right one, does not unlock.
  std::vector<uint8_t> other(protocol::kUnlockBlockRomOrGolden.length);
  ASSERT_EQ(readCommand(bridge, cmd::kMemRead, protocol::kUnlockBlockRomOrGolden.address, other).status,
            sim::kStatusGood);
  std::vector<uint8_t> part(protocol::kUnlockBlockFlash.length - 1);
  ASSERT_EQ(readCommand(bridge, cmd::kMemRead, protocol::kUnlockBlockFlash.address, part).status,
            sim::kStatusGood);
  EXPECT_TRUE(writeProtected(flashWrite()));

  ASSERT_EQ(unlockWrites(bridge).status, sim::kStatusGood);
  EXPECT_EQ(flashWrite().status, sim::kStatusGood);
  EXPECT_EQ(paramWrite().status, sim::kStatusGood);
  EXPECT_EQ(romRequest().status, sim::kStatusGood);

  bridge.restart();  // a new start forgets the unlock
  EXPECT_TRUE(writeProtected(paramWrite()));
}

}  // namespace
