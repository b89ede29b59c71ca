// Bridges of the simulated bench working at the same time under the
// realistic timing model: every bridge reads 1 MiB of its flash in 64 KiB
// transfers on a thread of its own. With each bridge's time spent under
// its own lock only, 16 bridges take about as long as one; the counter
// `ratio_to_one` is the wall time per round over that of one bridge.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

#include "bridge/spti_usb_p.h"
#include "install_bench.h"
#include "platform/sim_host.h"
#include "protocol/vendor_protocol.h"

namespace {

constexpr uint32_t kChunk = 0x10000;
constexpr uint32_t kPerBridge = 1u << 20;

double& oneBridgeSeconds() {
  static double seconds = 0;
  return seconds;
}

void parallelFlashRead(benchmark::State& state) {
  const size_t bridges = size_t(state.range(0));
  sim::BridgeConfig config;
  config.modelId = 7;
  config.timing = sim::realisticTiming();
  platform::SimHostOptions options;
  options.bridges.assign(bridges, config);
  for (size_t i = 0; i < bridges; ++i) options.bridges[i].name = "b" + std::to_string(i);
  platform::SimHost* host = installBench(state, options);
  if (!host) return;
  std::vector<std::string> paths;
  for (size_t i = 0; i < bridges; ++i) paths.push_back(host->devicePath(i));
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (const std::string& path : paths) {
      threads.emplace_back([&path] {
        dHandle device;
        if (device.open(path.c_str()) != 0) return;
        SptiUsb_p usb;
        std::vector<uint8_t> data(kChunk);
        for (uint32_t offset = 0; offset < kPerBridge; offset += kChunk)
          (void)usb.read_mem(device, protocol::kFlashWindow + offset, data.data(), kChunk);
        device.close();
      });
    }
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  platform::uninstallHost();
  const double perRound = total / double(state.iterations());
  if (bridges == 1) oneBridgeSeconds() = perRound;
  if (oneBridgeSeconds() > 0) state.counters["ratio_to_one"] = perRound / oneBridgeSeconds();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bridges) * kPerBridge);
}
BENCHMARK(parallelFlashRead)->Arg(1)->Arg(4)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
