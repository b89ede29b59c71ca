// The simulator's timing model: what a command costs on the bus and in the
// flash, how a bench file sets it, and that a restart's time away grows by
// the model's restart time. Costs are computed, never measured.
#include <gtest/gtest.h>

#include <fstream>

#include "host_request.h"
#include "platform/sim_host.h"
#include "protocol/boot_protocol.h"
#include "sim/timing_model.h"
#include "sim_options.h"
#include "temp_dir.h"

using namespace simtest;
using std::chrono::microseconds;

namespace {

// Round figures, so the expected times can be worked out by hand.
sim::TimingModel roundFigures() {
  sim::TimingModel t;
  t.commandLatencyUs = 300;
  t.usb2BytesPerSecond = 32000000;
  t.usb3BytesPerSecond = 320000000;
  t.pageProgramUs = 700;
  t.sectorEraseUs = 45000;
  return t;
}

TEST(TimingModel, CommandTimeAddsLatencyBusAndFlashWork) {
  const sim::TimingModel t = roundFigures();
  const struct {
    const char* what;
    uint32_t bytes;
    bool superSpeed;
    uint32_t flashOffset;  // UINT32_MAX: no flash write
    int64_t us;
  } cases[] = {
      {"no data", 0, true, UINT32_MAX, 300},
      {"64 KiB read on USB 3", 65536, true, UINT32_MAX, 300 + 205},
      {"64 KiB read on USB 2", 65536, false, UINT32_MAX, 300 + 2048},
      {"4 KiB flash write, aligned", 4096, true, 0x10000, 300 + 13 + 45000 + 16 * 700},
      {"4 KiB flash write across two sectors", 4096, true, 0x10800, 300 + 13 + 2 * 45000 + 16 * 700},
      {"one byte into a page", 1, true, 0x1FF, 300 + 1 + 45000 + 700},
  };
  for (const auto& c : cases) {
    sim::FlashWork work;
    if (c.flashOffset != UINT32_MAX) work.addWrite(c.flashOffset, c.bytes);
    EXPECT_EQ(sim::commandTime(t, c.bytes, c.superSpeed, work), microseconds(c.us)) << c.what;
  }
  EXPECT_EQ(sim::commandTime({}, 65536, true, sim::FlashWork{16, 1}), microseconds(0));
}

TEST(TimingModel, BridgeChargesFlashWritesAndItsLinkSpeed) {
  sim::BridgeConfig config;
  config.timing = roundFigures();
  sim::Bridge bridge(config);
  EXPECT_EQ(bridge.lastCommandTime(), microseconds(0));
  ASSERT_EQ(unlockWrites(bridge).status, sim::kStatusGood);  // the firmware takes flash writes only after it
  ASSERT_EQ(writeMemory(bridge, protocol::kFlashWindow + 0x20000, pattern(8192, 1)).status, sim::kStatusGood);
  EXPECT_EQ(bridge.lastCommandTime(), microseconds(300 + 26 + 2 * 45000 + 32 * 700));
  // The parameter window is no flash: bus time only.
  ASSERT_EQ(writeMemory(bridge, protocol::kParamWindow, pattern(4096, 2)).status, sim::kStatusGood);
  EXPECT_EQ(bridge.lastCommandTime(), microseconds(300 + 13));
  // A bridge that came back on USB 2.0 moves its data at the USB 2.0 rate.
  bridge.writeRegister(protocol::kUsb3LinkStateReg, protocol::boot::kLinkStateHighSpeed);
  std::vector<uint8_t> data(65536);
  ASSERT_EQ(readCommand(bridge, protocol::cmd::kMemRead, protocol::kFlashWindow, data).status, sim::kStatusGood);
  EXPECT_EQ(bridge.lastCommandTime(), microseconds(300 + 2048));
}

TEST(TimingModel, BenchFileSetsEveryBridgesModel) {
  TempDir temp;
  const std::string path = temp.file("bench.json");
  std::ofstream(path) << R"({"timing": {"command_latency_us": 300, "usb2_bytes_per_second": 32000000,
      "usb3_bytes_per_second": "0x1312D000", "page_program_us": 700, "sector_erase_us": 45000,
      "restart_ms": 60000, "quick_format_ms": 1234},
    "usb": {"controllers": [{"root_hub": "r"}], "hubs": [{"id": "r", "connect": {"1": "a", "2": "s"}}],
            "devices": [{"id": "s", "disk": {}}]},
    "bridges": [{"name": "a"}]})";
  std::string error;
  auto host = platform::createSimHost(benchFileOptions(path), &error);
  ASSERT_TRUE(host) << error;
  sim::TimingModel expected = roundFigures();
  expected.restartMs = 60000;
  expected.quickFormatMs = 1234;
  EXPECT_TRUE(host->bridge(0).config().timing == expected);
  // The restart time keeps a restarted bridge away.
  ASSERT_EQ(sendRestart(*host, host->devicePath(0)), 0);
  EXPECT_EQ(host->storage().presentOf(platform::kInterfaceDisk).size(), 1u);  // the plain disk

  std::ofstream(path) << R"({"timing": {"page_program_us": -1}, "bridges": []})";
  EXPECT_FALSE(platform::createSimHost(benchFileOptions(path), &error));
  EXPECT_NE(error.find("timing.page_program_us: expected an integer"), std::string::npos) << error;
  std::ofstream(path) << R"({"timing": {"sector_erase": 1}, "bridges": []})";
  EXPECT_FALSE(platform::createSimHost(benchFileOptions(path), &error));
  EXPECT_NE(error.find("timing.sector_erase: unknown key"), std::string::npos) << error;
}

TEST(TimingModel, DemoBenchLoadsWithARealisticModel) {
  std::string error;
  auto host = platform::createSimHost(benchFileOptions(BATCHLINE_SOURCE_DIR "/scripts/benches/demo.json"), &error);
  ASSERT_TRUE(host) << error;
  EXPECT_GE(host->bridgeCount(), 6u);
  // The figures the benchmarks use too.
  EXPECT_TRUE(host->bridge(0).config().timing == sim::realisticTiming());
}

}  // namespace
