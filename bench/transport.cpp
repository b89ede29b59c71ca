// Round trip of one pass-through request through the transport and the OS
// layer to the zero-latency simulated bridge.
#include <benchmark/benchmark.h>

#include <vector>

#include "bridge/spti_usb_p.h"
#include "platform/sim_host.h"
#include "protocol/vendor_protocol.h"

namespace {

// Installs the default bench and opens its first bridge for one benchmark.
class BenchDevice {
 public:
  BenchDevice() {
    std::string error;
    auto host = platform::createSimHost({}, &error);
    path_ = host->devicePath(0);
    platform::installHost(std::move(host));
    (void)device.open(path_.c_str());
  }
  ~BenchDevice() {
    device.close();
    platform::uninstallHost();
  }
  dHandle device;

 private:
  std::string path_;
};

void readMem(benchmark::State& state) {
  BenchDevice bench;
  SptiUsb_p usb;
  const uint32_t length = static_cast<uint32_t>(state.range(0));
  std::vector<uint8_t> data(length);
  for (auto _ : state) {
    if (usb.read_mem(bench.device, protocol::kFlashWindow, data.data(), length) != 0) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * length);
  state.counters["form"] = length < 4096 ? 0 : 1;  // 0 buffered, 1 direct
}

// 4 bytes and 4095 bytes travel buffered; 4096 and 64 KiB direct.
BENCHMARK(readMem)->Arg(4)->Arg(4095)->Arg(4096)->Arg(65536);

void registerRead(benchmark::State& state) {
  BenchDevice bench;
  SptiUsb_p usb;
  uint8_t value[4];
  for (auto _ : state) {
    if (usb.read_misc_reg(bench.device, protocol::reg::kScratch14, value, 4) != 0) {
      state.SkipWithError("read failed");
      break;
    }
  }
}
BENCHMARK(registerRead);

}  // namespace
