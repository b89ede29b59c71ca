// A full device search followed by the device query of every bridge found,
// on a simulated bench of 1, 4 and 16 bridges with a realistic timing
// model. The counter "per_bridge_ratio" compares each size with one bridge
// (measured first): with searches and queries side by side it stays near 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <memory>

#include "install_bench.h"
#include "platform/host.h"
#include "platform/sim_host.h"
#include "qtbridge/create_devlist.h"
#include "qtbridge/qquiry_device.h"

namespace {

std::map<int, double> secondsPerRun;  // bridges -> mean seconds of one search + query

sim::BridgeConfig realisticBridge(int index) {
  sim::BridgeConfig config;
  config.name = "bench bridge " + std::to_string(index);
  config.modelId = 7;
  config.bootMode = "flash";
  // The demo bench's figures (docs/bench.md gives their sources): a USB 3
  // bulk round trip, USB 2.0 and USB 3 bulk rates, 16 Mbit SPI NOR times.
  config.timing.commandLatencyUs = 250;
  config.timing.usb2BytesPerSecond = 35000000;
  config.timing.usb3BytesPerSecond = 350000000;
  config.timing.pageProgramUs = 700;
  config.timing.sectorEraseUs = 45000;
  config.timing.restartMs = 1500;
  return config;
}

void searchAndQuery() {
  CREATE_DEVLIST search;
  Dlist::list found;
  (void)search.EnumDevice(&found);
  std::vector<std::unique_ptr<qQuiry_device>> queries;
  for (Dlist::DEVICE_INF& dev : found) {
    queries.push_back(std::make_unique<qQuiry_device>());
    queries.back()->device = &dev;
    queries.back()->start();
  }
  for (auto& query : queries) query->wait();
  if (found.empty()) throw std::runtime_error("no bridge found");
}

void BM_SearchAndQuery(benchmark::State& state) {
  const int bridges = int(state.range(0));
  platform::SimHostOptions options;
  for (int i = 0; i < bridges; ++i) options.bridges.push_back(realisticBridge(i));
  if (!installBench(state, options)) return;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    searchAndQuery();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  platform::uninstallHost();
  const double mean = total / double(state.iterations());
  secondsPerRun[bridges] = mean;
  state.counters["bridges"] = bridges;
  state.counters["ms_per_run"] = mean * 1000;
  if (secondsPerRun.count(1)) state.counters["ratio_to_1"] = mean / secondsPerRun[1];
}

BENCHMARK(BM_SearchAndQuery)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
