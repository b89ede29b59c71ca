// Bench files: a full file, the built-in default bench and its sample
// file, and one clear error line for each malformed input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "platform/sim_host.h"
#include "sim/bridge.h"
#include "sim_options.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The path is set before each test, but the file itself does not exist until load() writes it.
class BenchFile : public ::testing::Test {
 protected:
  void SetUp() override { path_ = temp_.file("bench.json"); }

  // Returns null and fills `error` when the file is refused. A second call in the same test
  // overwrites the file, so each host comes only from the text given last.
  std::unique_ptr<platform::SimHost> load(const std::string& json, std::string* error) {
    // The unnamed stream is closed at the end of this statement, which puts the text on disk
    // before createSimHost opens the file. A named stream would still be open, perhaps with the
    // text in its buffer.
    std::ofstream(path_) << json;
    return platform::createSimHost(simtest::benchFileOptions(path_), error);
  }
  TempDir temp_;
  std::string path_;
};

// Copies the configs in bridge order, so that two whole benches can be compared with one ==.
std::vector<sim::BridgeConfig> configsOf(platform::SimHost& host) {
  std::vector<sim::BridgeConfig> configs;
  for (size_t i = 0; i < host.bridgeCount(); ++i) configs.push_back(host.bridge(i).config());
  return configs;
}

// Each value here is meant to differ from what an omitted key would give, and integers appear both
// as JSON numbers and as hex strings, since the reader takes either form.
TEST_F(BenchFile, ReadsEveryKey) {
  std::string error;
  auto host = load(R"({"bridges": [{
      "name": "left port", "model_id": 7, "product_revision": "2.00",
      "vendor": "ACME", "product": "Enclosure", "peripheral_type": 5,
      "flash_jedec_id": "0x001840EF", "flash_size": "0x1000000", "max_buffer_size": 16384,
      "alignment_mask": 3, "srb_type": 1, "max_transfer_length": "0x8000", "rejected_commands": ["0xCA", 181],
      "faults": [{"kind": "driver_error", "code": 1117, "command": "0x92", "skip": 2, "count": -1},
                 {"kind": "status", "status": 8, "opcode": "0xE3"},
                 {"kind": "corrupt_read"}, {"kind": "restart", "code": 1167},
                 {"kind": "lost_completion", "command": "0x11"}, {"kind": "short_read", "opcode": "0xE2"}],
      "seed": "0xFFFFFFFFFFFFFFFF"}]})", &error);
  ASSERT_TRUE(host) << error;
  ASSERT_EQ(host->bridgeCount(), 1u);
  const sim::BridgeConfig& c = host->bridge(0).config();
  EXPECT_EQ(c.name, "left port");
  EXPECT_EQ(c.modelId, 7);
  EXPECT_EQ(c.productRevision, "2.00");
  EXPECT_EQ(c.vendor, "ACME");
  EXPECT_EQ(c.product, "Enclosure");
  EXPECT_EQ(c.peripheralType, 5);
  EXPECT_EQ(c.jedecId, 0x001840EFu);
  EXPECT_EQ(c.flashSize, 0x1000000u);
  EXPECT_EQ(c.maxBufSize, 16384u);
  EXPECT_EQ(c.alignmentMask, 3u);
  EXPECT_EQ(c.srbType, 1);
  EXPECT_EQ(c.maxTransferLength, 0x8000u);
  // The file lists "0xCA" and 181. 181 is 0xB5, so both notations may be mixed within one array.
  EXPECT_EQ(c.rejectedCommands, (std::set<uint8_t>{0xCA, 0xB5}));
  ASSERT_EQ(c.faults.size(), 6u);
  EXPECT_EQ(c.faults[0].kind, sim::FaultSpec::Kind::DriverError);
  EXPECT_EQ(c.faults[0].code, 1117);
  EXPECT_EQ(c.faults[0].command, 0x92);
  EXPECT_EQ(c.faults[0].skip, 2);
  EXPECT_EQ(c.faults[0].count, -1);
  EXPECT_EQ(c.faults[1].kind, sim::FaultSpec::Kind::Status);
  EXPECT_EQ(c.faults[1].status, 8);
  EXPECT_EQ(c.faults[1].opcode, 0xE3);
  EXPECT_EQ(c.faults[2].kind, sim::FaultSpec::Kind::CorruptRead);
  // This fault names only its kind, so the count of 1 is the default: the fault strikes once
  // unless the file says otherwise.
  EXPECT_EQ(c.faults[2].count, 1);
  EXPECT_EQ(c.faults[3].kind, sim::FaultSpec::Kind::Restart);
  EXPECT_EQ(c.faults[3].code, 1167);
  EXPECT_EQ(c.faults[4].kind, sim::FaultSpec::Kind::LostCompletion);
  EXPECT_EQ(c.faults[4].command, 0x11);
  EXPECT_EQ(c.faults[5].kind, sim::FaultSpec::Kind::ShortRead);
  EXPECT_EQ(c.faults[5].opcode, 0xE2);
  // The largest 64-bit value has to arrive with all its bits. A double, the usual form of a JSON
  // number, cannot hold 2^64 - 1 exactly, which is why the file gives it as a hex string.
  EXPECT_EQ(c.seed, UINT64_MAX);
}

TEST_F(BenchFile, OmittedKeysKeepDefaultsAndEmptyBenchIsAllowed) {
  std::string error;
  auto host = load(R"({"bridges": [{}]})", &error);
  ASSERT_TRUE(host) << error;
  // Comparing with a default-constructed config ties the reader to the defaults of the struct, so
  // they need not be repeated here when one changes.
  EXPECT_TRUE(host->bridge(0).config() == sim::BridgeConfig{});
  host = load(R"({"bridges": []})", &error);
  ASSERT_TRUE(host) << error;
  EXPECT_EQ(host->bridgeCount(), 0u);
}

// Every case must yield no host and one line that starts with the file's path and contains the
// given fragment. Array elements are counted from zero, so the second fault of the first bridge is
// bridges[0].faults[1].
TEST_F(BenchFile, MalformedInputsGiveOneLineNamingFileAndKey) {
  const struct {
    const char* json;
    // Only a part of the message, enough to fix the key and the complaint. Range limits are left
    // out: "0x100" is 256, one more than a byte holds, yet the fragment just says that an integer
    // was expected.
    const char* where;
  } cases[] = {
      {"", "position 0"},
      {R"({"bridges": [{"name": "x",}]})", "position"},
      {"[]", "top level"},
      {R"({})", "bridges: missing"},
      {R"({"bridges": [], "extra": 1})", "extra: unknown key"},
      {R"({"bridges": {}})", "bridges: expected an array"},
      {R"({"bridges": [7]})", "bridges[0]: expected an object"},
      {R"({"bridges": [{}, {"colour": "red"}]})", "bridges[1].colour: unknown key"},
      {R"({"bridges": [{"name": 5}]})", "bridges[0].name: expected a string"},
      {R"({"bridges": [{"vendor": "NINECHARS"}]})", "bridges[0].vendor: longer than 8"},
      {R"({"bridges": [{"product_revision": "1.0é"}]})", "bridges[0].product_revision: expected printable ASCII"},
      {R"({"bridges": [{"model_id": 1.5}]})", "bridges[0].model_id: expected an integer"},
      {R"({"bridges": [{"model_id": "12"}]})", "bridges[0].model_id: expected an integer"},
      {R"({"bridges": [{"flash_size": -4096}]})", "bridges[0].flash_size: expected an integer"},
      {R"({"bridges": [{"flash_size": 5000}]})", "bridges[0].flash_size: expected a multiple of 4096"},
      {R"({"bridges": [{"flash_jedec_id": "0x1FFFFFFFF"}]})", "bridges[0].flash_jedec_id: expected an integer"},
      {R"({"bridges": [{"flash_jedec_id": "0xZZ"}]})", "bridges[0].flash_jedec_id: expected an integer"},
      {R"({"bridges": [{"alignment_mask": 2}]})", "bridges[0].alignment_mask: expected 0, 1, 3, 7"},
      {R"({"bridges": [{"rejected_commands": "0xCA"}]})", "bridges[0].rejected_commands: expected an array"},
      {R"({"bridges": [{"rejected_commands": ["0x100"]}]})", "bridges[0].rejected_commands[0]: expected an integer"},
      {R"({"bridges": [{"faults": [{"count": 1}]}]})", "bridges[0].faults[0].kind: missing"},
      {R"({"bridges": [{"faults": [{"kind": "melt"}]}]})", "bridges[0].faults[0].kind: expected \"driver_error\""},
      {R"({"bridges": [{"faults": [{"kind": "status", "count": -2}]}]})", "bridges[0].faults[0].count: expected an integer"},
      {R"({"bridges": [{"faults": [{"kind": "status", "when": 1}]}]})", "bridges[0].faults[0].when: unknown key"},
      {R"({"bridges": [{"faults": [{"kind": "driver_error", "code": 0}]}]})", "bridges[0].faults[0].code: expected an integer"},
      {R"({"bridges": [{"flash_size": "0x+1000"}]})", "bridges[0].flash_size: expected an integer"},
      {R"({"bridges": [{"flash_size": "0x 1000"}]})", "bridges[0].flash_size: expected an integer"},
      // A key given twice, at any depth.
      {R"({"bridges": [], "bridges": []})", "bridges: given twice"},
      {R"({"bridges": [{}, {"name": "a", "seed": 2, "name": "b"}]})", "bridges[1].name: given twice"},
      {R"({"bridges": [{"faults": [{"kind": "status"}, {"kind": "status", "k\u0069nd": "status"}]}]})",
       "bridges[0].faults[1].kind: given twice"},
      // The MSID block holds 32 bytes: 17 two-byte characters do not fit.
      {R"({"bridges": [{"opal": {"msid": "ééééééééééééééééé"}}]})", "bridges[0].opal.msid: longer than 32 bytes"},
      {R"({"bridges": [{"opal": {"owner_password": "ééééééééééééééééé"}}]})",
       "bridges[0].opal.owner_password: longer than 32 bytes"},
      // Opal states no drive can be in.
      {R"({"bridges": [{"opal": {"mbr_enabled": true}}]})", "bridges[0].opal: mbr_enabled needs locking_active"},
      {R"({"bridges": [{"opal": {"locked": true}}]})", "bridges[0].opal: locked needs locking_active"},
      {R"({"bridges": [{"opal": {"locking_active": true, "mbr_done": true}}]})",
       "bridges[0].opal: mbr_done needs mbr_enabled"},
      {R"({"bridges": [{"opal": {"locking_active": true, "mbr_enabled": true, "shadow_supported": false}}]})",
       "bridges[0].opal: mbr_enabled needs shadow_supported"},
      // A folder or a device file is no image (reading one crashed or never ended).
      {R"({"bridges": [{"images": ["."]}]})", "bridges[0].images: cannot read ."},
      {R"({"bridges": [{"images": ["/dev/zero"]}]})", "bridges[0].images: cannot read /dev/zero"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that each case starts with an empty message and cannot pass on
    // the text of the one before.
    std::string error;
    EXPECT_FALSE(load(c.json, &error)) << c.json;
    // rfind with position 0 can match only at the very start, so this is a test for a prefix. The
    // same idiom is used in the tests below.
    EXPECT_EQ(error.rfind(path_ + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.where), std::string::npos) << c.json << " gave " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// The accepted side of the limit: é takes two bytes in UTF-8, so 16 of them make exactly 32. The
// limit counts bytes and not characters, and 17 of them are refused in the table above.
TEST_F(BenchFile, MsidOfThirtyTwoBytesInSixteenCharactersIsAccepted) {
  std::string error;
  auto host = load(R"({"bridges": [{"opal": {"msid": "éééééééééééééééé"}}]})", &error);
  ASSERT_TRUE(host) << error;
  EXPECT_EQ(host->bridge(0).opalDrive().config().msid.size(), 32u);
}

// Every bridge holds its flash in memory: forty of the largest would not
// fit, and must be refused rather than end in an allocation failure.
TEST_F(BenchFile, BenchWhoseFlashDoesNotFitIsRefused) {
  std::string json = R"({"bridges": [)";
  // 0x10000000 is 256 MiB, so forty bridges come to 10240 MiB, the sum the message must state. The
  // comma goes before each element but the first, as JSON allows none after the last.
  for (int i = 0; i < 40; ++i) json += std::string(i ? "," : "") + R"({"flash_size": "0x10000000"})";
  std::string error;
  EXPECT_FALSE(load(json + "]}", &error));
  EXPECT_EQ(error.rfind(path_ + ": bridges: the flash of all bridges adds up to 10240 MiB", 0), 0u) << error;
}

// Plain USB disks hold their flash in memory as well: four of the largest
// bridges fill the bench, and one disk more is too much.
TEST_F(BenchFile, UsbDisksCountTowardsTheBenchFlash) {
  std::string json = R"({"bridges": [)";
  // Four times 256 MiB is 1024 MiB, which is still allowed. The disk gives no size of its own, and
  // the expected sum of 1026 MiB shows that it counts for 2 MiB by default.
  for (int i = 0; i < 4; ++i) json += std::string(i ? "," : "") + R"({"flash_size": "0x10000000"})";
  json += R"(], "usb": {"devices": [{"id": "s", "disk": {}}]}})";
  std::string error;
  EXPECT_FALSE(load(json, &error));
  // The message names usb and not bridges, because the bridges alone would have fitted and the
  // disk is what goes over the limit.
  EXPECT_EQ(error.rfind(path_ + ": usb: the flash of all bridges and USB disks adds up to 1026 MiB", 0), 0u)
      << error;
}

// Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does so
// here, so a loader that simply opened the path would hang this test instead of failing it.
TEST_F(BenchFile, PipeIsRefusedWithoutWaitingForAWriter) {
  const std::string pipe = temp_.file("bench.fifo");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(platform::createSimHost(simtest::benchFileOptions(pipe), &error));
  EXPECT_EQ(error, pipe + ": a pipe or socket, not a bench file");
}

// Stands outside the fixture because it needs no file. Only the start of the message is compared,
// so the reason that follows may vary.
TEST(BenchFileMissing, NamesTheFile) {
  std::string error;
  EXPECT_FALSE(platform::createSimHost(simtest::benchFileOptions("/nonexistent/bench.json"), &error));
  EXPECT_EQ(error.rfind("/nonexistent/bench.json: cannot open", 0), 0u) << error;
}

// Empty options, with neither a bench file nor bridges, select the built-in bench. The three
// arrays below are parallel, with one entry per bridge in bench order.
TEST(DefaultBench, FourBridgesOfMixedModels) {
  std::string error;
  auto host = platform::createSimHost({}, &error);
  ASSERT_TRUE(host) << error;
  const auto configs = configsOf(*host);
  ASSERT_EQ(configs.size(), 4u);
  // Revisions 1.00 and 1.01 select different misc register bases, so the default bench exercises
  // both of them.
  const char* revisions[] = {"1.00", "2.02", "1.01", "2.01"};
  const uint32_t buffers[] = {0x10000, 0x8000, 0x4000, 0x10000};
  const int models[] = {2, 7, 18, 23};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(configs[i].modelId, models[i]);
    EXPECT_EQ(configs[i].productRevision, revisions[i]);
    EXPECT_EQ(configs[i].maxBufSize, buffers[i]);
    EXPECT_EQ(configs[i].peripheralType, 0);
    // Drive numbers run one ahead of bridge indexes: bridge 0 is PHYSICALDRIVE1 and bridge 3 is
    // PHYSICALDRIVE4.
    EXPECT_EQ(host->devicePath(i), "\\\\.\\PHYSICALDRIVE" + std::to_string(i + 1));
  }
  EXPECT_NE(configs[0].jedecId, configs[1].jedecId);
}

// Keeps the two descriptions of the default bench in step: a change to a built-in bridge needs the
// same change in default.json, and the other way round.
TEST(DefaultBench, SampleFileDescribesTheBuiltInBench) {
  std::string error;
  auto builtIn = platform::createSimHost({}, &error);
  auto sample = platform::createSimHost(
      simtest::benchFileOptions(BATCHLINE_SOURCE_DIR "/scripts/benches/default.json"), &error);
  ASSERT_TRUE(builtIn && sample) << error;
  // Order matters as well, since the vectors are compared element by element.
  EXPECT_TRUE(configsOf(*builtIn) == configsOf(*sample));
}

TEST(GivenBridges, TakePrecedenceOverTheBenchFile) {
  // The path cannot be opened, and on its own it makes createSimHost fail. Success below therefore
  // shows that the bridges given in the options were used in its place.
  platform::SimHostOptions options = simtest::benchFileOptions("/nonexistent/bench.json");
  sim::BridgeConfig only;
  only.name = "given";
  options.bridges = {only};
  std::string error;
  auto host = platform::createSimHost(options, &error);
  ASSERT_TRUE(host) << error;
  ASSERT_EQ(host->bridgeCount(), 1u);
  EXPECT_EQ(host->bridge(0).config().name, "given");
}

}  // namespace
