// Production runs in parallel mode on simulated bridges with realistic
// timing, through the controller and workers the window uses:
// - the full run (normal firmware of 1 MiB, configuration page, format,
//   preload of a small folder) on 1 to 32 bridges, against the bridge's
//   own modelled time (flash erase and programming, restarts), which no
//   host can beat;
// - firmware, page and format on 1 and 32 bridges behind two levels of hubs;
// - a re-run of the firmware step on a bridge whose flash holds the image,
//   against the first run of the same step;
// - 64 MiB of preload on each of 16 and 32 bridges behind one USB 2.0 hub,
//   against the hub's bandwidth (the shared-bus limit);
// - what recording each device into a SQLite file adds to the full run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QStandardItem>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bridge/fw_image_builder.h"
#include "conf_panel_load.h"
#include "install_bench.h"
#include "platform/sim_host.h"
#include "protocol/chip_models.h"
#include "qfwupdate.h"
#include "qtbridge/enum_device.h"
#include "records/run_recorder.h"

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kMiB = 1u << 20;

// The bridge's own time for the full run: the image's sectors erased and
// pages programmed, the two restarts (into the boot ROM, back to the
// firmware) and the quick format.
double modelledSeconds(uint32_t imageBytes) {
  const sim::TimingModel t = sim::realisticTiming();
  const double sectors = (imageBytes + 4095) / 4096;
  const double pages = (imageBytes + 255) / 256;
  return (sectors * t.sectorEraseUs + pages * t.pageProgramUs) / 1e6 + 2 * t.restartMs / 1e3 + t.quickFormatMs / 1e3;
}

void ensureApp() {
  static int argc = 1;
  static char name[] = "bench_production";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// The files of a run in a folder of their own, removed at the end.
struct RunFiles {
  explicit RunFiles(uint64_t preloadBytes) {
    fs::create_directories(dir / "preload" / "docs");
    std::ofstream(dir / "preload" / "readme.txt") << "hello";
    std::ofstream(dir / "preload" / "docs" / "guide.txt") << std::string(64 * 1024, 'g');
    if (preloadBytes > 0) {
      std::ofstream big(dir / "preload" / "docs" / "big.bin", std::ios::binary);
      const std::string block(kMiB, 'p');
      for (uint64_t n = 0; n < preloadBytes / kMiB; ++n) big << block;
    }
    fs::copy_file(fs::path(BATCHLINE_SOURCE_DIR) / "configure" / "KX5530.cfg", dir / "run.cfg",
                  fs::copy_options::overwrite_existing);
    FwImageRecipe recipe;
    recipe.chipCode = protocol::kSeriesChipCode[protocol::findChipModel(7)->series];
    recipe.major = 2;
    const std::vector<uint8_t> image = buildFwImage(recipe, patternPayload(kMiB - 2048, 1));
    std::ofstream(dir / "normal.bin", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  }
  ~RunFiles() { fs::remove_all(dir); }
  QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }
  uint64_t preloadBytes() const {
    uint64_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir / "preload"))
      if (e.is_regular_file()) total += e.file_size();
    return total;
  }
  const fs::path dir = fs::temp_directory_path() / ("bench_production_" + std::to_string(::getpid()));
};

std::vector<sim::BridgeConfig> bridges(int count) {
  std::vector<sim::BridgeConfig> out;
  for (int i = 0; i < count; ++i) {
    sim::BridgeConfig c;
    c.name = "bridge-" + std::to_string(i);
    c.modelId = 7;
    c.flashSize = 4 * kMiB;
    c.jedecId = 0x00C84016;
    c.bootMode = "flash";
    c.trackId = 100 + i;
    c.timing = sim::realisticTiming();
    out.push_back(c);
  }
  return out;
}

// Two levels of hubs: one hub on the controller's root hub, and behind it
// hubs of eight ports holding the bridges. With `usb2Hub` that first hub
// is a USB 2.0 hub whose link every bridge shares.
platform::SimUsbLayout twoLevelsOfHubs(int bridgeCount, bool usb2Hub) {
  platform::SimUsbLayout layout;
  layout.controllers = {{"Simulated USB 3.0 eXtensible Host Controller", "root", ""}};
  const int lower = (bridgeCount + 7) / 8;
  platform::SimUsbHub root{"root", "USB Root Hub (USB 3.0)", 1, {{1, "line"}}, ""};
  platform::SimUsbHub line{"line", "Line Hub", uint32_t(std::max(lower, 1)), {}, usb2Hub ? "usb2" : ""};
  layout.hubs = {root, line};
  for (int h = 0; h < lower; ++h) {
    platform::SimUsbHub hub{"hub-" + std::to_string(h), "Station Hub", 8, {}, usb2Hub ? "usb2" : ""};
    line.connect[uint32_t(h + 1)] = hub.id;
    for (int p = 0; p < 8 && h * 8 + p < bridgeCount; ++p)
      hub.connect[uint32_t(p + 1)] = "bridge-" + std::to_string(h * 8 + p);
    layout.hubs.push_back(hub);
  }
  layout.hubs[1] = line;
  return layout;
}

// One run of `steps` in parallel mode over every bridge of the installed
// bench; its wall seconds, or a negative number when a device failed (or
// warned: a record not written). With a recorder, every device is
// recorded as the command line and the window do.
double runOnce(const RunFiles& files, uint32_t steps, bool expectAll, size_t bridgeCount,
               const std::shared_ptr<records::RunRecorder>& recorder = nullptr) {
  ENUM_DEVICE hotplug;
  hotplug.start_device_notify(4);
  QEventLoop search;
  QObject::connect(&hotplug, &ENUM_DEVICE::diskList_isReady, &search, &QEventLoop::quit);
  hotplug.on_searchDevice_triggered();
  search.exec();
  Dlist::DLIST_SEL all;
  for (Dlist::DEVICE_INF& dev : hotplug.deviceList()) all.push_back(&dev);
  QFwUpdateData data;
  data.settings.setSteps(steps);
  data.settings.UpdateSettings |= kRunParallel;
  data.settings.PGSettings |= kPgIncrementSerial;
  data.settings.CfgSel = files.path("run.cfg");
  data.settings.FwFlashBinSel = files.path("normal.bin");
  data.settings.PreloadSel = files.path("preload");
  data.settings.DiskPartition = "GPT";
  data.settings.DiskFormat = "exFAT";
  data.settings.DiskVolLabel = "Bench";
  (void)loadConfPanelValues(data.settings.CfgSel, data.settings.FwFlashBinSel, &data.panel);
  QFwUpdate controller;
  if (recorder) controller.setRecorder(recorder, records::RunRecord{});
  QObject::connect(&hotplug, &ENUM_DEVICE::send_Device_Arrival, &controller, &QFwUpdate::RECEIVE_Device_Arrival);
  int failed = 0;
  QObject::connect(&controller, &QFwUpdate::Device_result,
                   [&](DeviceRunResult r) { failed += !r.pass || !r.warning.isEmpty(); });
  QEventLoop loop;
  QObject::connect(&controller, &QFwUpdate::send_qfwupdate_finished, &loop, &QEventLoop::quit);
  const auto start = std::chrono::steady_clock::now();
  controller.Start_FwUpdate_Thread(all, data);
  loop.exec();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (failed != 0 || (expectAll && all.size() != bridgeCount)) return -1;
  return seconds;
}

// Installs the bench, runs `steps` `runs` times on it; the seconds of each.
std::vector<double> runOnBench(benchmark::State& state, const platform::SimHostOptions& options,
                               const RunFiles& files, uint32_t steps, int runs = 1,
                               const std::shared_ptr<records::RunRecorder>& recorder = nullptr) {
  std::vector<double> seconds;
  if (!installBench(state, options)) return seconds;
  for (int i = 0; i < runs; ++i) {
    const double s = runOnce(files, steps, true, options.bridges.size(), recorder);
    if (s < 0) {
      state.SkipWithError("a device failed or was not found");
      break;
    }
    seconds.push_back(s);
  }
  platform::uninstallHost();
  return seconds;
}

void BM_ProductionRun(benchmark::State& state) {
  ensureApp();
  const RunFiles files(0);
  double seconds = 0;
  for (auto _ : state) {
    platform::SimHostOptions options;
    options.bridges = bridges(int(state.range(0)));
    if (state.range(0) > 16) options.usb = twoLevelsOfHubs(int(state.range(0)), false);
    const std::vector<double> s = runOnBench(state, options, files, kStepFw | kStepPg | kStepFormat | kStepPreload);
    if (s.empty()) return;
    seconds = s[0];
    state.SetIterationTime(seconds);
  }
  state.counters["wall_s"] = seconds;
  state.counters["modelled_s"] = modelledSeconds(kMiB);
  state.counters["ratio_to_modelled"] = seconds / modelledSeconds(kMiB);
}
BENCHMARK(BM_ProductionRun)->Arg(1)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Firmware, page and format on one bridge, then on 32 behind two levels of
// hubs (no shared link: the firmware's flash is the limit, not the bus).
void BM_FirmwarePageFormat32(benchmark::State& state) {
  ensureApp();
  const RunFiles files(0);
  const uint32_t steps = kStepFw | kStepPg | kStepFormat;
  for (auto _ : state) {
    platform::SimHostOptions one;
    one.bridges = bridges(1);
    const std::vector<double> single = runOnBench(state, one, files, steps);
    platform::SimHostOptions many;
    many.bridges = bridges(32);
    many.usb = twoLevelsOfHubs(32, false);
    const std::vector<double> all = runOnBench(state, many, files, steps);
    if (single.empty() || all.empty()) return;
    state.SetIterationTime(all[0]);
    state.counters["one_s"] = single[0];
    state.counters["thirty_two_s"] = all[0];
    state.counters["ratio_to_one"] = all[0] / single[0];
  }
}
BENCHMARK(BM_FirmwarePageFormat32)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The firmware step twice on one bridge: the second run finds the image in
// flash and only reads it (plus the restarts of the step).
void BM_ReRunOfAProgrammedBridge(benchmark::State& state) {
  ensureApp();
  const RunFiles files(0);
  for (auto _ : state) {
    platform::SimHostOptions options;
    options.bridges = bridges(1);
    const std::vector<double> s = runOnBench(state, options, files, kStepFw, 2);
    if (s.size() != 2) return;
    state.SetIterationTime(s[1]);
    state.counters["first_s"] = s[0];
    state.counters["rerun_s"] = s[1];
    state.counters["ratio_to_first"] = s[1] / s[0];
  }
}
BENCHMARK(BM_ReRunOfAProgrammedBridge)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// 64 MiB of preload on every bridge, all behind one USB 2.0 hub (and hubs
// of eight ports behind it): the hub's link carries every byte.
void BM_PreloadBehindOneUsb2Hub(benchmark::State& state) {
  ensureApp();
  const RunFiles files(64 * kMiB);
  const int count = int(state.range(0));
  for (auto _ : state) {
    platform::SimHostOptions options;
    options.bridges = bridges(count);
    options.usb = twoLevelsOfHubs(count, true);
    const std::vector<double> s = runOnBench(state, options, files, kStepPreload);
    if (s.empty()) return;
    const double busLimit = double(files.preloadBytes()) * count / double(platform::usbLinkBytesPerSecond("usb2"));
    state.SetIterationTime(s[0]);
    state.counters["wall_s"] = s[0];
    state.counters["bus_limit_s"] = busLimit;
    state.counters["ratio_to_bus_limit"] = s[0] / busLimit;
  }
}
BENCHMARK(BM_PreloadBehindOneUsb2Hub)->Arg(16)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// What recording costs a run: the full run on 4 bridges without records,
// then recording each device into a SQLite file, in one process.
// recording_ratio = on / off (1.01 is 1 % more).
void BM_RecordingOverhead(benchmark::State& state) {
  ensureApp();
  const RunFiles files(0);
  const std::string database = "sqlite:" + (files.dir / "records.sqlite").string();
  std::string error, warning;
  const std::shared_ptr<records::RunRecorder> recorder =
      records::RunRecorder::open(database, database, &error, &warning);
  if (!recorder) {
    state.SkipWithError(error.c_str());
    return;
  }
  platform::SimHostOptions options;
  options.bridges = bridges(4);
  const uint32_t steps = kStepFw | kStepPg | kStepFormat | kStepPreload;
  double off = 0, on = 0;
  for (auto _ : state) {
    const std::vector<double> plain = runOnBench(state, options, files, steps);
    const std::vector<double> recorded = plain.empty() ? plain : runOnBench(state, options, files, steps, 1, recorder);
    if (recorded.empty()) return;
    off = plain[0];
    on = recorded[0];
    state.SetIterationTime(off + on);
  }
  state.counters["off_s"] = off;
  state.counters["on_s"] = on;
  state.counters["recording_ratio"] = on / off;
}
BENCHMARK(BM_RecordingOverhead)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
