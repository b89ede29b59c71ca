// The Opal drive as the bridge serves it: function calls through the vendor
// commands, its bench file keys, and its state in the state folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/sim_host.h"
#include "protocol/opal_protocol.h"
#include "sim/bridge.h"
#include "sim_options.h"
#include "temp_dir.h"
#include "vendor_request.h"

namespace fs = std::filesystem;

namespace {

namespace op = protocol::opal;

// The transfer size of 0x1000 is what the MBR tests below rely on: a write block has to be 0x1000
// bytes long, and one of 0x2000 is refused. Tests that need another setting change their copy
// before building a bridge from it.
sim::BridgeConfig opalBridge() {
  sim::BridgeConfig c;
  c.flashSize = 64 * 1024;
  c.maxBufSize = 0x1000;
  c.opal.present = true;
  c.opal.msid = "BRIDGE-MSID";
  return c;
}

// An Opal function call through the bridge: function in CDB byte 5.
sim::Reply opalCall(sim::Bridge& bridge, uint8_t function, std::vector<uint8_t>& data, bool in,
                    uint32_t param = 0) {
  // The flag picks the opcode and the command code here and the direction below, and the three
  // have to agree. The block's size goes into the CDB and into the execute call, so a wrong length
  // is tested by passing a vector of that size.
  simtest::Cdb cdb = simtest::vendorCdb(in ? protocol::kOpRead : protocol::kOpWrite,
                                        in ? protocol::cmd::kOpalIn : protocol::cmd::kOpalOut,
                                        param, uint32_t(data.size()));
  cdb[protocol::kCdbSubCommandByte] = function;
  return bridge.execute(cdb.data(), cdb.size(), in ? sim::Direction::In : sim::Direction::Out,
                        data.data(), uint32_t(data.size()));
}

// The bytes after the password stay zero, so flags, offsets and lengths read as 0 until the caller
// sets them. The copy checks no bounds: length must be at least kPwdBytes plus the password's
// size.
std::vector<uint8_t> pwdBlock(const std::string& pwd, uint32_t length) {
  std::vector<uint8_t> b(length, 0);
  b[op::kPwdLengthByte] = uint8_t(pwd.size());
  std::copy(pwd.begin(), pwd.end(), b.begin() + op::kPwdBytes);
  return b;
}

TEST(OpalBridge, MethodStatusComesBackInSenseData) {
  sim::Bridge bridge(opalBridge());
  std::vector<uint8_t> check(op::len::kCheckPwd, 0);
  // With just the length set, the password sent is five zero bytes, which is well formed but not
  // the MSID.
  check[op::kAuthLengthByte] = 5;
  const sim::Reply reply = opalCall(bridge, op::fn::kCheckPwd, check, false);
  EXPECT_EQ(reply.status, sim::kStatusCheckCondition);
  EXPECT_EQ(reply.sense[2], op::kSenseKey);
  // A non-zero byte 12 marks byte 13 as a method status, which tells a failed method apart from a
  // call the bridge itself refuses.
  EXPECT_NE(reply.sense[12], 0);
  EXPECT_EQ(reply.sense[13], op::status::kNotAuthorized);
}

TEST(OpalBridge, BridgeWithoutOpalOrWithBadFramingRejectsTheCall) {
  sim::BridgeConfig plain = opalBridge();
  plain.opal.present = false;
  sim::Bridge without(plain);
  std::vector<uint8_t> discovery(op::len::kDiscovery);
  sim::Reply reply = opalCall(without, op::fn::kGetDiscovery0, discovery, true);
  EXPECT_EQ(reply.status, sim::kStatusCheckCondition);
  EXPECT_EQ(reply.sense[2], sim::kSenseIllegalRequest);

  sim::Bridge with(opalBridge());
  // The same discovery block now goes to a bridge that has the drive, so the parameter of 1 is
  // what gets the call refused; the other calls leave it at 0.
  reply = opalCall(with, op::fn::kGetDiscovery0, discovery, true, 1);
  EXPECT_EQ(reply.sense[2], sim::kSenseIllegalRequest);
  // The MBR write block must be exactly the bridge's transfer size.
  std::vector<uint8_t> block = pwdBlock("BRIDGE-MSID", 0x2000);
  reply = opalCall(with, op::fn::kWriteMbr, block, false);
  EXPECT_EQ(reply.sense[2], sim::kSenseIllegalRequest);
}

TEST(OpalBridge, RestartEndsTheLockOut) {
  sim::BridgeConfig config = opalBridge();
  // With a limit of 1 a single wrong password is enough to lock the authority.
  config.opal.tryLimit = 1;
  sim::Bridge bridge(config);
  std::vector<uint8_t> wrong(op::len::kCheckPwd, 0);
  wrong[op::kAuthLengthByte] = 1;
  // The attempt that reaches the limit is still answered with NotAuthorized; the lock-out shows
  // from the next call on.
  EXPECT_EQ(opalCall(bridge, op::fn::kCheckPwd, wrong, false).sense[13], op::status::kNotAuthorized);
  std::vector<uint8_t> right(op::len::kCheckPwd, 0);
  // The MSID "BRIDGE-MSID" is 11 characters long; the length byte and the copy below must agree.
  right[op::kAuthLengthByte] = 11;
  std::copy_n("BRIDGE-MSID", 11, right.begin() + op::kAuthBytes);
  EXPECT_EQ(opalCall(bridge, op::fn::kCheckPwd, right, false).sense[13], op::status::kAuthorityLockedOut);
  // The same bridge object goes on, so the correct password is accepted again because the restart
  // cleared the failures, not because the drive is a new one.
  bridge.restart();
  EXPECT_EQ(opalCall(bridge, op::fn::kCheckPwd, right, false).status, sim::kStatusGood);
}

class OpalBridgeState : public ::testing::Test {
 protected:
  // Owned with the MSID, Locking SP active, MBR enabled, 3 bytes in the table.
  void writeSomething(sim::Bridge& bridge) {
    // The order matters: the drive refuses the MBR enable while the Locking SP is inactive. The
    // helper has to return void, because a failing ASSERT leaves it with a plain return.
    auto take = pwdBlock("BRIDGE-MSID", op::len::kTakeOwnership);
    ASSERT_EQ(opalCall(bridge, op::fn::kTakeOwnership, take, false).status, 0);
    auto activate = pwdBlock("BRIDGE-MSID", op::len::kActivateLockingSp);
    ASSERT_EQ(opalCall(bridge, op::fn::kActivateLockingSp, activate, false).status, 0);
    auto enable = pwdBlock("BRIDGE-MSID", op::len::kSetMbrEnable);
    ASSERT_EQ(opalCall(bridge, op::fn::kSetMbrEnable, enable, false).status, 0);
    auto chunk = pwdBlock("BRIDGE-MSID", 0x1000);
    // The offset fields are still zero, and a chunk at offset 0 must carry the first-chunk mark.
    // The last-chunk mark stays 0, so the saved state is that of a write still under way.
    chunk[op::mbr::kFirstChunkByte] = 1;
    chunk[op::mbr::kReserveByte] = 1;
    // The length field is little-endian, so 3 fits in its lowest byte and the rest is already
    // zero.
    chunk[op::mbr::kLengthField] = 3;
    // The header's size depends on the offset, so the data position is computed for offset 0
    // rather than fixed.
    const uint32_t at = op::mbr::kChunkArea + op::mbr::headerSize(0);
    chunk[at] = 7;
    chunk[at + 1] = 8;
    chunk[at + 2] = 9;
    ASSERT_EQ(opalCall(bridge, op::fn::kWriteMbr, chunk, false).status, 0);
  }
  void writeFile(const char* name, const std::string& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before a bridge loads it. Binary mode keeps them unchanged.
    std::ofstream(temp_.file(name), std::ios::binary) << bytes;
  }
  TempDir temp_;
};

TEST_F(OpalBridgeState, DriveStateAndShadowTableRoundTrip) {
  sim::Bridge saved(opalBridge());
  writeSomething(saved);
  std::string error;
  ASSERT_TRUE(saved.saveState(temp_.path(), &error)) << error;
  EXPECT_TRUE(fs::exists(temp_.file("opal.txt")));
  // The file holds the three bytes written, not the full size of the table.
  EXPECT_EQ(fs::file_size(temp_.file("mbr_shadow.bin")), 3u);

  sim::Bridge loaded(opalBridge());
  ASSERT_TRUE(loaded.loadState(temp_.path(), &error)) << error;
  EXPECT_TRUE(loaded.opalDrive().state() == saved.opalDrive().state());
  // Comparing with fixed bytes guards against two states that match merely because both are empty.
  EXPECT_EQ(loaded.opalDrive().state().shadow, (std::vector<uint8_t>{7, 8, 9}));
}

TEST_F(OpalBridgeState, BridgeWithoutOpalKeepsNoOpalFiles) {
  sim::BridgeConfig plain = opalBridge();
  plain.opal.present = false;
  sim::Bridge bridge(plain);
  std::string error;
  ASSERT_TRUE(bridge.saveState(temp_.path(), &error)) << error;
  EXPECT_FALSE(fs::exists(temp_.file("opal.txt")));
  EXPECT_FALSE(fs::exists(temp_.file("mbr_shadow.bin")));
}

TEST_F(OpalBridgeState, BadOpalFilesAreErrorsNamingTheFileAndLoadNothing) {
  // The third file is 4097 bytes, one more than the table of 4096 set below; the others hold a
  // value that is not 0 or 1, and three hex digits, which do not make whole bytes.
  const struct {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"opal.txt", "owned maybe\n"},
      {"opal.txt", "sid_pin 123\n"},
      {"mbr_shadow.bin", std::string(4097, 'x')},
  };
  for (const auto& c : cases) {
    // An empty folder per case keeps the bad file of the case before from causing the failure.
    fs::remove_all(temp_.path());
    fs::create_directories(temp_.path());
    // This file is valid and filled with 0x11, so a load that stopped halfway would show in the
    // parameter window, which must still be zero afterwards.
    writeFile("param.bin", std::string(4096, '\x11'));
    writeFile(c.file, c.bytes);
    sim::BridgeConfig config = opalBridge();
    config.opal.shadowSize = 4096;
    sim::Bridge bridge(config);
    std::string error;
    EXPECT_FALSE(bridge.loadState(temp_.path(), &error)) << c.file;
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
    EXPECT_EQ(bridge.paramWindow(), std::vector<uint8_t>(4096, 0)) << c.file;
    EXPECT_TRUE(bridge.opalDrive().state() == sim::OpalDrive(config.opal).state()) << c.file;
  }
}

class OpalBenchFile : public ::testing::Test {
 protected:
  std::unique_ptr<platform::SimHost> load(const std::string& json, std::string* error) {
    // The stream truncates the file and closes before the host reads it, so load can be called
    // repeatedly in one test. A refused file gives a null host and a text in error.
    std::ofstream(temp_.file("bench.json")) << json;
    return platform::createSimHost(simtest::benchFileOptions(temp_.file("bench.json")), error);
  }
  TempDir temp_;
};

TEST_F(OpalBenchFile, ReadsEveryKey) {
  std::string error;
  auto host = load(R"({"bridges": [{"opal": {
      "msid": "ABC", "model": "M", "serial": "S", "firmware": "F", "properties": "0x8000",
      "shadow_size": 1048576, "shadow_supported": true, "try_limit": 2,
      "owner_password": "pw", "locking_active": true, "mbr_enabled": true, "mbr_done": true,
      "locked": true, "msid_length_answer": 40, "garbage_discovery": true}}, {}]})", &error);
  ASSERT_TRUE(host) << error;
  const sim::OpalDriveConfig& o = host->bridge(0).config().opal;
  EXPECT_TRUE(o.present);
  EXPECT_EQ(o.msid, "ABC");
  EXPECT_EQ(o.model, "M");
  EXPECT_EQ(o.serial, "S");
  EXPECT_EQ(o.firmware, "F");
  EXPECT_EQ(o.properties, 0x8000u);
  EXPECT_EQ(o.shadowSize, 1048576u);
  EXPECT_TRUE(o.shadowSupported);  // false with mbr_enabled is refused (bench file tests)
  EXPECT_EQ(o.tryLimit, 2u);
  EXPECT_EQ(o.ownerPassword, "pw");
  EXPECT_TRUE(o.lockingActive && o.mbrEnabled && o.mbrDone && o.locked && o.garbageDiscovery);
  EXPECT_EQ(o.msidLengthAnswer, 40);
  // The JSON has no key for ownership; the drive has to start out owned from the other values.
  EXPECT_TRUE(host->bridge(0).opalDrive().state().owned);
  EXPECT_FALSE(host->bridge(1).config().opal.present);
}

TEST_F(OpalBenchFile, EmptyObjectIsADeliveredDrive) {
  std::string error;
  auto host = load(R"({"bridges": [{"opal": {}}]})", &error);
  ASSERT_TRUE(host) << error;
  const sim::OpalDriveState& s = host->bridge(0).opalDrive().state();
  // An empty object still means a drive is present, while leaving the key out, as the second
  // bridge above does, means none.
  EXPECT_TRUE(host->bridge(0).config().opal.present);
  EXPECT_FALSE(s.owned || s.lockingActive || s.mbrEnabled);
}

TEST_F(OpalBenchFile, BadKeysAndValuesNameTheKey) {
  // The MSID here has 33 characters, one over the limit of 32. When the value is not an object at
  // all, the error names the object's own path.
  const struct {
    const char* json;
    const char* key;
  } cases[] = {
      {R"({"bridges": [{"opal": {"colour": 1}}]})", "bridges[0].opal.colour"},
      {R"({"bridges": [{"opal": {"locked": 1}}]})", "bridges[0].opal.locked"},
      {R"({"bridges": [{"opal": {"msid": "0123456789abcdef0123456789abcdef0"}}]})", "bridges[0].opal.msid"},
      {R"({"bridges": [{"opal": {"shadow_size": 0}}]})", "bridges[0].opal.shadow_size"},
      {R"({"bridges": [{"opal": true}]})", "bridges[0].opal"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(load(c.json, &error)) << c.json;
    EXPECT_NE(error.find(c.key), std::string::npos) << error;
  }
}

}  // namespace
