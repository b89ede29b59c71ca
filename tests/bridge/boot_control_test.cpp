// Boot control on the simulated bench: the boot block, the ROM request,
// scratch register 14, restart, and finding the bridge again.
#include <gtest/gtest.h>

#include <algorithm>

#include "bridge/boot_mode.h"
#include "bridge/bridge_return.h"
#include "bridge/spti_usb.h"
#include "bridge/sptiupdate.h"
#include "bridge/sptiupdate_p.h"
#include "image_files.h"
#include "log_capture.h"
#include "protocol/vendor_protocol.h"
#include "recording_host.h"
#include "sim/bridge.h"

namespace {

using namespace protocol;
namespace fw = protocol::fwimage;

class BootControlTest : public SimBridgeTest {
 protected:
  // A configuration set to start in ROM is switched to flash, so each of these tests begins with
  // the bridge running from flash.
  void start(sim::BridgeConfig c = {}) {
    c.modelId = 7;
    if (c.bootMode == "rom") c.bootMode = "flash";
    useBench({c});
    // Boot changes follow the write unlock, as in the update's boot step.
    ASSERT_EQ(usb.fw_write_unlock(device()), 0);
  }
  // The major number goes both into the recipe and to the file builder, and is what the bridge
  // later reports as the first part of its version.
  std::string image(const char* name, uint32_t magic, uint32_t kind, uint32_t major = 1) {
    FwImageRecipe recipe;
    recipe.magic = magic;
    recipe.kind = kind;
    recipe.major = major;
    return files.image(name, recipe, 0x8000, major);
  }
  size_t memoryWrites() const { return countRequests(kOpWrite, cmd::kMemWriteData); }
  // Restarts the bridge and opens it again where it came back.
  void restartAndReopen(uint8_t forceUsb2 = 0) {
    uint32_t track = 0;
    // The track ID is written before the restart because it is the only thing wait_for_bridge gets
    // to recognise the bridge by; its path may have changed.
    ASSERT_EQ(usb.write_trackID_autogen(device(), &track), 0);
    EXPECT_EQ(update.fw_restart(device(), forceUsb2, 0), 0);
    // The restart leaves the fixture's handle closed, so it has to be opened again on the path
    // found.
    EXPECT_TRUE(device().is_invalid());
    std::string path;
    ASSERT_EQ(wait_for_bridge(track, 2000, &path), 0);
    ASSERT_EQ(device().open(path.c_str()), 0);
    newPath = path;
  }
  int32_t bootMode() {
    // A failed read is not reported; the mode starts as unknown so that it does not pass for a
    // real one.
    int32_t mode = BOOT_UNKNOWN;
    usb.get_boot(device(), &mode);
    return mode;
  }
  ImageFiles files;
  SptiUsb usb;
  SptiUpdate_p update;
  std::string newPath;
};

TEST_F(BootControlTest, MismatchedImageIsRefusedWithNothingWritten) {
  start();
  const std::string normal = image("normal.bin", fw::kMagicNormal, 0);
  // A copy, not a reference, so that it still holds the old bytes when compared at the end.
  const std::vector<uint8_t> window = bridge().paramWindow();
  // Drops the requests made by start, so the counts below cover the boot change alone.
  host().clear();
  LogCapture log;
  EXPECT_EQ(update.change_boot_to(device(), BOOT_GOLDEN, normal), -1);
  EXPECT_EQ(log.count(") Target boot and bin boot mismatches.\n"), 1u) << log.joined();
  EXPECT_EQ(memoryWrites(), 0u);
  EXPECT_EQ(countRequests(kOpWrite, cmd::kRomRegWrite), 0u);
  EXPECT_TRUE(bridge().paramWindow() == window);
}

TEST_F(BootControlTest, FlashTargetWritesTheBlockAndKeepsTheConfigurationPage) {
  start();
  auto& window = bridge().paramWindow();
  // 0xA5 marks the configuration page. The signature block must replace what lies before the page,
  // and one changed byte from there on fails the last check.
  std::fill(window.begin() + kConfPageOffset, window.end(), 0xA5);
  const std::string kind1 = image("kind1.bin", fw::kMagicNormal, 1);
  ASSERT_EQ(update.change_boot_to(device(), BOOT_FLASH, kind1), 0);
  FwSignature sig;
  ASSERT_EQ(SptiUpdate_p::get_fwsig_from_bin(kind1, sig.bytes.data(), 2048, true), 0);
  EXPECT_TRUE(std::equal(sig.bytes.begin(), sig.bytes.end(), window.begin()));
  EXPECT_TRUE(std::all_of(window.begin() + kConfPageOffset, window.end(), [](uint8_t b) { return b == 0xA5; }));
}

TEST_F(BootControlTest, RomTargetSendsOnlyTheRomRequest) {
  start();
  const std::vector<uint8_t> window = bridge().paramWindow();
  host().clear();
  // The ROM target needs no image, so the path is empty.
  ASSERT_EQ(update.change_boot_to(device(), BOOT_ROM, ""), 0);
  EXPECT_EQ(countRequests(kOpWrite, cmd::kRomRegWrite), 1u);
  EXPECT_EQ(memoryWrites(), 0u);
  EXPECT_TRUE(bridge().paramWindow() == window);
  restartAndReopen();
  EXPECT_EQ(bootMode(), BOOT_ROM);
}

TEST_F(BootControlTest, ScratchFieldsChangeOnlyTheirBits) {
  start();
  // The simulated register is set and read directly, past the code under test, so a mistake in its
  // own reading cannot hide one in its writing.
  const uint32_t scratch = bridge().miscRegBase() + reg::kScratch14;
  struct Case {
    int field;
    uint8_t value;
    uint32_t before, after;
  } cases[] = {
      {3, 0xFF, 0xABCD0087, 0xABCD00BF},  // bits 3-5 set; 0-2, 6, 7 and the upper bytes kept
      {0, 0x01, 0x00000040, 0x00000041},
      {1, 0x02, 0x000000FF, 0x000000FD},
      {6, 0x00, 0x000000FF, 0x000000BF},
      {5, 0xFF, 0x00000012, 0x00000012},  // not a field
  };
  // For field 3, 0x87 is 1000 0111; setting bits 3 to 5 adds 0x38 and gives 0xBF. Field 1 with
  // value 2 clears bit 1 and leaves bit 2 set, so 0xFF becomes 0xFD. Field 6 with 0 clears bit 6
  // and gives 0xBF. An unknown field still returns 0 but changes nothing.
  for (const Case& c : cases) {
    bridge().writeRegister(scratch, c.before);
    ASSERT_EQ(update.write_risc_dummy14(device(), c.field, c.value), 0);
    EXPECT_EQ(bridge().readRegister(scratch), c.after) << "field " << c.field;
  }
  uint8_t flag = 0;
  ASSERT_EQ(update.read_risc_dummy14(device(), &flag), 0);
  // The last case left 0x12 in the register, whose lowest bit is 0.
  EXPECT_EQ(flag, 0);
}

// Round trip: write a new normal image, boot it, and the bridge reports the
// new image's version when it comes back (under a new disk number, on
// USB 2.0 because the flag was set).
TEST_F(BootControlTest, NewImageBootsAndReportsItsVersion) {
  sim::BridgeConfig c;
  c.restart.newDeviceNumber = true;
  start(c);
  const std::string oldPath = host().sim().devicePath(0);
  const std::string fresh = image("fresh.bin", fw::kMagicNormal, 0, 7);
  SptiUpdate writer;
  std::string error;
  ASSERT_EQ(usb.fw_write_unlock(device()), 0);
  // The image goes into flash before the boot block selects it; selecting alone does not write it,
  // as the broken image test below shows.
  ASSERT_EQ(writer.write_fw_image(device(), fresh, {}, &error), 0) << error;
  ASSERT_EQ(update.change_boot_to(device(), BOOT_FLASH, fresh), 0);
  restartAndReopen(1);
  EXPECT_NE(newPath, oldPath);
  EXPECT_EQ(bootMode(), BOOT_FLASH);
  std::string version, speed;
  ASSERT_EQ(usb.get_fwver_str(device(), &version, nullptr), 0);
  EXPECT_EQ(version, "7.0.0");
  ASSERT_EQ(usb.get_lnkspeed_str(device(), &speed), 0);
  EXPECT_EQ(speed, "HIGH");
  uint8_t flag = 0;
  ASSERT_EQ(update.read_risc_dummy14(device(), &flag), 0);
  // The flag is still set after the restart, so it can be read back from the bridge that returned.
  EXPECT_EQ(flag, 1);
}

// An image that keeps its signature block out of flash: region B right
// after the block, region A above it. The write ends with region B, the
// bytes before it are not written, and the bridge boots the image.
TEST_F(BootControlTest, ImageWhoseRegionsStartAboveOffsetZeroIsWrittenAndBoots) {
  start();
  FwImageRecipe recipe;
  recipe.major = 9;
  const uint32_t payload = 0x9000;
  const uint32_t total = fw::kSignatureSize + payload;
  // The numbers are the offset in the file, the offset in flash and the size. Region B moves from
  // 0x800 in the file to 0 in flash, while region A keeps its offset of 0x1000.
  recipe.regionB = fw::Region{0x800, 0x0, 0x800};
  recipe.regionA = fw::Region{0x1000, 0x1000, total - 0x1000};
  const std::string path = files.image("split.bin", recipe, payload, 9);
  std::vector<uint8_t> bytes(total);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_EQ(std::fread(bytes.data(), 1, total, file), total);
  std::fclose(file);
  // Copied before the write, to show afterwards that the gap from 0x800 to 0x1000 in flash belongs
  // to neither region and keeps its old bytes.
  const std::vector<uint8_t> before = bridge().flash();

  SptiUpdate writer;
  std::string error;
  ASSERT_EQ(usb.fw_write_unlock(device()), 0);
  ASSERT_EQ(writer.write_fw_image(device(), path, {}, &error), 0) << error;
  const std::vector<uint8_t>& flash = bridge().flash();
  EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + 0x800, bytes.begin() + 0x800));
  EXPECT_TRUE(std::equal(flash.begin() + 0x800, flash.begin() + 0x1000, before.begin() + 0x800));
  EXPECT_TRUE(std::equal(flash.begin() + 0x1000, flash.begin() + total, bytes.begin() + 0x1000));

  ASSERT_EQ(update.change_boot_to(device(), BOOT_FLASH, path), 0);
  restartAndReopen();
  EXPECT_EQ(bootMode(), BOOT_FLASH);
  std::string version;
  ASSERT_EQ(usb.get_fwver_str(device(), &version, nullptr), 0);
  EXPECT_EQ(version, "9.0.0");
}

TEST_F(BootControlTest, BrokenSelectedImageComesBackInRom) {
  start();
  const std::string golden = image("golden.bin", fw::kMagicGolden, 0, 3);
  // The golden image is selected but never written into flash.
  ASSERT_EQ(update.change_boot_to(device(), BOOT_GOLDEN, golden), 0);
  // The boot block now names an image that flash does not hold, so the bridge falls back to ROM
  // and still comes back under its track ID.
  restartAndReopen();
  EXPECT_EQ(bootMode(), BOOT_ROM);
}

TEST_F(BootControlTest, ForcedOtherModeAfterRestart) {
  sim::BridgeConfig c;
  // No boot change is made here; the simulation alone decides the mode the bridge returns in.
  c.restart.comesBackAs = "golden";
  start(c);
  restartAndReopen();
  EXPECT_EQ(bootMode(), BOOT_GOLDEN);
}

TEST_F(BootControlTest, BridgeThatNeverReturnsTimesOut) {
  sim::BridgeConfig c;
  c.restart.neverReturns = true;
  start(c);
  uint32_t track = 0;
  ASSERT_EQ(usb.write_trackID_autogen(device(), &track), 0);
  EXPECT_EQ(update.fw_restart(device(), 0, 0), 0);
  std::string path;
  // The wait is kept to 150 ms because the full time always passes here.
  EXPECT_EQ(wait_for_bridge(track, 150, &path), -1);
  EXPECT_TRUE(host().storage().present().empty());
}

TEST_F(BootControlTest, RestartDelayKeepsTheBridgeAwayAndOldHandlesDead) {
  sim::BridgeConfig c;
  c.restart.delayMs = 200;
  start(c);
  const std::string path = host().sim().devicePath(0);
  // A second handle on the same bridge. The restart is sent through the fixture's handle, so this
  // one is still held when the bridge goes away.
  dHandle second;
  ASSERT_EQ(second.open(path.c_str()), 0);
  uint32_t track = 0;
  ASSERT_EQ(usb.write_trackID_autogen(device(), &track), 0);
  EXPECT_EQ(update.fw_restart(device(), 0, 0), 0);
  EXPECT_TRUE(host().storage().present().empty());
  dHandle third;
  // During the 200 ms away, even the path that was good before cannot be opened.
  EXPECT_NE(third.open(path.c_str()), 0);
  std::string back;
  ASSERT_EQ(wait_for_bridge(track, 2000, &back), 0);
  // Without a new disk number the bridge returns under its old path, so the failing read below is
  // due to the age of the handle and not to a changed path.
  EXPECT_EQ(back, path);
  uint8_t raw[4];
  // Keeps what the failing command prints out of the test output; the capture has to be ended by
  // fetching it.
  testing::internal::CaptureStdout();
  EXPECT_NE(SptiUsb_p().read_misc_reg(second, reg::kTrackId, raw, 4), 0);  // a handle from before
  testing::internal::GetCapturedStdout();
  second.close();
}

}  // namespace
