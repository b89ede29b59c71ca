// A full production run (normal firmware of 1 MiB, configuration page,
// format, preload of a small folder) in parallel mode on 1, 4, 8 and 16
// simulated bridges with realistic timing, through the controller and
// workers the window uses. Counters: wall seconds, and for one bridge the
// ratio to the bridge's own modelled time (flash erase and programming,
// restarts), which no host can beat.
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

// The bridge's own time for the run: the image's sectors erased and pages
// programmed, the two restarts (into the boot ROM, back to the firmware)
// and the quick format.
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

// The run's files in `dir`: a 1 MiB normal image, a .cfg, a small preload folder.
void prepareFiles(const fs::path& dir) {
  fs::create_directories(dir / "preload" / "docs");
  std::ofstream(dir / "preload" / "readme.txt") << "hello";
  std::ofstream(dir / "preload" / "docs" / "guide.txt") << std::string(64 * 1024, 'g');
  fs::copy_file(fs::path(BATCHLINE_SOURCE_DIR) / "configure" / "KX5530.cfg", dir / "run.cfg",
                fs::copy_options::overwrite_existing);
  FwImageRecipe recipe;
  recipe.chipCode = protocol::kSeriesChipCode[protocol::findChipModel(7)->series];
  recipe.major = 2;
  const std::vector<uint8_t> image = buildFwImage(recipe, patternPayload(kMiB - 2048, 1));
  std::ofstream(dir / "normal.bin", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
}

// One production run on a fresh bench of `bridges`; its wall seconds, or
// a negative number after SkipWithError. With a recorder, every device is
// recorded as the command line and the window do.
double productionRun(benchmark::State& state, int bridges, const fs::path& dir,
                     std::shared_ptr<records::RunRecorder> recorder = nullptr) {
  platform::SimHostOptions options;
  for (int i = 0; i < bridges; ++i) {
    sim::BridgeConfig c;
    c.name = "bridge-" + std::to_string(i);
    c.modelId = 7;
    c.flashSize = 4 * kMiB;
    c.jedecId = 0x00C84016;
    c.bootMode = "flash";
    c.trackId = 100 + i;
    c.timing = sim::realisticTiming();
    options.bridges.push_back(c);
  }
  if (!installBench(state, options)) return -1;
  double seconds = -1;
  {
    ENUM_DEVICE hotplug;
    hotplug.start_device_notify(4);
    QEventLoop search;
    QObject::connect(&hotplug, &ENUM_DEVICE::diskList_isReady, &search, &QEventLoop::quit);
    hotplug.on_searchDevice_triggered();
    search.exec();
    Dlist::DLIST_SEL all;
    for (Dlist::DEVICE_INF& dev : hotplug.deviceList()) all.push_back(&dev);
    QFwUpdateData data;
    data.settings.setSteps(kStepFw | kStepPg | kStepFormat | kStepPreload);
    data.settings.UpdateSettings |= kRunParallel;
    data.settings.PGSettings |= kPgIncrementSerial;
    data.settings.CfgSel = QString::fromStdString((dir / "run.cfg").string());
    data.settings.FwFlashBinSel = QString::fromStdString((dir / "normal.bin").string());
    data.settings.PreloadSel = QString::fromStdString((dir / "preload").string());
    data.settings.DiskPartition = "GPT";
    data.settings.DiskFormat = "exFAT";
    data.settings.DiskVolLabel = "Bench";
    (void)loadConfPanelValues(data.settings.CfgSel, data.settings.FwFlashBinSel, &data.panel);
    QFwUpdate controller;
    if (recorder) controller.setRecorder(recorder, records::RunRecord{});
    QObject::connect(&hotplug, &ENUM_DEVICE::send_Device_Arrival, &controller, &QFwUpdate::RECEIVE_Device_Arrival);
    int failed = 0;
    QObject::connect(&controller, &QFwUpdate::Device_result, [&](DeviceRunResult r) {
      failed += !r.pass || !r.warning.isEmpty();
    });
    QEventLoop loop;
    QObject::connect(&controller, &QFwUpdate::send_qfwupdate_finished, &loop, &QEventLoop::quit);
    const auto start = std::chrono::steady_clock::now();
    controller.Start_FwUpdate_Thread(all, data);
    loop.exec();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed != 0 || int(all.size()) != bridges) {
      state.SkipWithError("a device failed, warned or was not found");
      seconds = -1;
    }
  }
  platform::uninstallHost();
  return seconds;
}

fs::path benchFolder(const char* name) {
  return fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
}

void BM_ProductionRun(benchmark::State& state) {
  ensureApp();
  const int bridges = static_cast<int>(state.range(0));
  const fs::path dir = benchFolder("bench_production");
  prepareFiles(dir);
  double seconds = 0;
  for (auto _ : state) {
    seconds = productionRun(state, bridges, dir);
    if (seconds < 0) return;
    state.SetIterationTime(seconds);
  }
  state.counters["wall_s"] = seconds;
  state.counters["modelled_s"] = modelledSeconds(kMiB);
  state.counters["ratio_to_modelled"] = seconds / modelledSeconds(kMiB);
  fs::remove_all(dir);
}

// What recording costs a run: the same run on 4 bridges without records,
// then recording each device into a SQLite file, in one process.
// recording_ratio = on / off (1.01 is 1 % more).
void BM_RecordingOverhead(benchmark::State& state) {
  ensureApp();
  const fs::path dir = benchFolder("bench_recording");
  prepareFiles(dir);
  std::string error, warning;
  auto recorder = records::RunRecorder::open("sqlite:" + (dir / "records.sqlite").string(),
                                             "sqlite:" + (dir / "records.sqlite").string(), &error, &warning);
  if (!recorder) {
    state.SkipWithError(error.c_str());
    return;
  }
  double off = 0, on = 0;
  for (auto _ : state) {
    off = productionRun(state, 4, dir);
    on = off < 0 ? -1 : productionRun(state, 4, dir, recorder);
    if (on < 0) return;
    state.SetIterationTime(off + on);
  }
  state.counters["off_s"] = off;
  state.counters["on_s"] = on;
  state.counters["recording_ratio"] = on / off;
  fs::remove_all(dir);
}

BENCHMARK(BM_RecordingOverhead)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ProductionRun)->Arg(1)->Arg(4)->Arg(8)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
