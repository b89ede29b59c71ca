// Programming a firmware image on the zero-latency simulated bridge: bytes
// on the bus per image byte, commands per MiB and host CPU per MiB (the
// simulator runs in the same process, so its work is in the CPU figure).
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bridge/fw_image_builder.h"
#include "bridge/sptiupdate.h"
#include "platform/host.h"
#include "platform/sim_host.h"

namespace {

constexpr uint32_t kMiB = 1u << 20;

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A bench of one bridge (4 MiB flash, 64 KiB transfers) with its device
// opened, an image file of `size` bytes, and a count of what the bus carries.
class FlashBench {
 public:
  explicit FlashBench(uint32_t size) {
    sim::BridgeConfig config;
    config.modelId = 7;
    config.flashSize = 4 * kMiB;
    config.maxBufSize = 0x10000;
    config.bootMode = "flash";
    platform::SimHostOptions options;
    options.bridges = {config};
    std::string error;
    auto host = platform::createSimHost(options, &error);
    const std::string path = host->devicePath(0);
    platform::installHost(std::move(host));
    (void)device.open(path.c_str());
    platform::setPassThroughObserver([this](const platform::PassThroughEvent& e) {
      bytes += e.request->dataTransferLength;
      ++commands;
    });
    image = (std::filesystem::temp_directory_path() / ("batchline-bench-" + std::to_string(size) + ".bin")).string();
    const std::vector<uint8_t> bytesOut = buildFwImage({}, patternPayload(size - 2048, 9));
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bytesOut.data()), bytesOut.size());
  }
  ~FlashBench() {
    platform::setPassThroughObserver({});
    device.close();
    platform::uninstallHost();
    std::filesystem::remove(image);
  }
  dHandle device;
  std::string image;
  uint64_t bytes = 0;
  uint64_t commands = 0;
};

void report(benchmark::State& state, const FlashBench& bench, uint32_t size, double cpu) {
  const double images = double(state.iterations());
  const double mib = images * size / kMiB;
  state.counters["bus_bytes_per_image_byte"] = double(bench.bytes) / (images * size);
  state.counters["commands_per_MiB"] = double(bench.commands) / mib;
  state.counters["cpu_ms_per_MiB"] = cpu * 1e3 / mib;
  state.SetBytesProcessed(int64_t(images * size));
}

// The library's whole-image write (short piece first, at the end).
void writeImage(benchmark::State& state) {
  const uint32_t size = uint32_t(state.range(0));
  FlashBench bench(size);
  double cpu = 0;
  for (auto _ : state) {
    SptiUpdate update;
    const double start = cpuSeconds();
    std::string error;
    if (update.write_fw_image(bench.device, bench.image, {}, &error) != 0) {
      state.SkipWithError(error.c_str());
      break;
    }
    cpu += cpuSeconds() - start;
  }
  report(state, bench, size, cpu);
}

// For comparison: whole pieces from the end and the short piece last, at
// offset 0, through the same verified piece write.
void writeImageShortPieceLast(benchmark::State& state) {
  const uint32_t size = uint32_t(state.range(0));
  FlashBench bench(size);
  std::vector<uint8_t> file(size);
  std::FILE* f = std::fopen(bench.image.c_str(), "rb");
  if (!f || std::fread(file.data(), 1, size, f) != size) state.SkipWithError("image unreadable");
  if (f) std::fclose(f);
  double cpu = 0;
  for (auto _ : state) {
    SptiUpdate update;
    const double start = cpuSeconds();
    (void)update.load_fwsig(bench.image);
    for (uint32_t pos = size; pos > 0;) {
      const uint32_t length = std::min<uint32_t>(pos, 0x10000);
      pos -= length;
      if (update.write_flash(bench.device, pos, file.data() + pos, length, 0x10000, 3) != 0) {
        state.SkipWithError("write failed");
        break;
      }
    }
    cpu += cpuSeconds() - start;
  }
  report(state, bench, size, cpu);
}

// 2 MiB (aligned to 4 KiB) and 2 MiB + 100 bytes (not aligned).
BENCHMARK(writeImage)->Arg(2 * kMiB)->Arg(2 * kMiB + 100)->Unit(benchmark::kMillisecond);
BENCHMARK(writeImageShortPieceLast)->Arg(2 * kMiB)->Arg(2 * kMiB + 100)->Unit(benchmark::kMillisecond);

}  // namespace
