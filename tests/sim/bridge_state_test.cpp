// Saving and loading a bridge's state folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"
#include "vendor_request.h"

namespace fs = std::filesystem;

namespace {

// Saves one bridge to a folder and loads it into a second one, then tries folders that are absent
// or hold something unusable. The fixture only names a folder inside a temporary directory and
// does not create it, so a test starts without any saved state. The failure tests plant one bad
// entry per round, load into a fresh bridge and expect the error text to name that entry.
class BridgeState : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = fs::path(temp_.path()) / "state"; }
  static sim::BridgeConfig config() {
    sim::BridgeConfig c;
    c.flashSize = 64 * 1024;
    c.opal.present = true;
    return c;
  }
  // Creates the folder first, as ofstream does not. The temporary stream closes at the end of its
  // statement, so the file is complete before a load reads it.
  void writeFile(const char* name, const std::string& bytes) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  TempDir temp_;
  fs::path dir_;
};

TEST_F(BridgeState, RoundTripKeepsFlashWindowAndRegisters) {
  sim::Bridge saved(config());
  // Fresh flash is 0xFF and a fresh window is 0, so these values can only reach the second bridge
  // through the files.
  saved.flash()[100] = 0x5A;
  saved.paramWindow()[2048] = 0xA5;
  saved.writeRegister(saved.miscRegBase() + protocol::reg::kTrackId, 0xCAFE);
  std::string error;
  ASSERT_TRUE(saved.saveState(dir_.string(), &error)) << error;

  sim::Bridge loaded(config());
  ASSERT_TRUE(loaded.loadState(dir_.string(), &error)) << error;
  EXPECT_EQ(loaded.flash(), saved.flash());
  EXPECT_EQ(loaded.paramWindow(), saved.paramWindow());
  EXPECT_EQ(loaded.readRegister(loaded.miscRegBase() + protocol::reg::kTrackId), 0xCAFEu);
  EXPECT_EQ(loaded.readRegister(protocol::kUsb3LinkStateReg),
            saved.readRegister(protocol::kUsb3LinkStateReg));
}

TEST_F(BridgeState, MissingFilesLeaveDefaults) {
  sim::Bridge bridge(config());
  std::string error;
  // The folder itself does not exist here, and that still counts as success.
  ASSERT_TRUE(bridge.loadState(dir_.string(), &error)) << error;
  EXPECT_EQ(bridge.flash(), std::vector<uint8_t>(64 * 1024, 0xFF));
  EXPECT_EQ(bridge.paramWindow(), std::vector<uint8_t>(4096, 0));
}

TEST_F(BridgeState, BadFilesAreErrorsNamingTheFileAndLoadNothing) {
  // The sizes miss the configured ones: 1000 bytes against 65536 of flash, and 4097 against a
  // window of 4096. The text rows lack a value, have one too many or hold characters that are not
  // hex digits.
  const struct {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"flash.bin", std::string(1000, 'x')},
      {"param.bin", std::string(4097, 'x')},
      {"registers.txt", "0xB37000D8\n"},
      {"registers.txt", "0xB37000D8 0x1 trailing\n"},
      {"firmware.txt", "flash 0100000000000000000000000000000000000000 junk\n"},
      {"firmware.txt", "flash 01000000000000000000000000000000000000zz\n"},
      {"opal.txt", ""},
      {"opal.txt", "owned 1\nsid_pin 4142\n"},
  };
  for (const auto& c : cases) {
    // Without this the bad file of the previous row could cause the failure.
    fs::remove_all(dir_);
    // Written before the row's own file, so that in the param.bin row the bad bytes replace these.
    // As 0x11 is not the default, a partial load would show in the window check below.
    writeFile("param.bin", std::string(4096, '\x11'));  // valid, must not be taken either
    writeFile(c.file, c.bytes);
    sim::Bridge bridge(config());
    std::string error;
    EXPECT_FALSE(bridge.loadState(dir_.string(), &error)) << c.file;
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
    EXPECT_EQ(bridge.paramWindow(), std::vector<uint8_t>(4096, 0)) << c.file;
  }
}

// A folder or a device file where a state file belongs is an error, not a
// crash or an endless read.
TEST_F(BridgeState, FolderOrDeviceInPlaceOfAFileIsAnError) {
  const struct {
    const char* file;
    bool folder;
  } cases[] = {{"flash.bin", true}, {"param.bin", false}};
  for (const auto& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (c.folder)
      fs::create_directories(dir_ / c.file);
    else
      fs::create_symlink("/dev/zero", dir_ / c.file);
    sim::Bridge bridge(config());
    std::string error;
    EXPECT_FALSE(bridge.loadState(dir_.string(), &error)) << c.file;
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
  }
}

}  // namespace
