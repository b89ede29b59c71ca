// A long shift in one process: 10,000 device runs back to back on the
// simulated bench, through batchline-cli's own entry (a new bench for
// every call, as a script calling the CLI would have) and through the
// controller the CLI and the window use on one bench that lives for the
// whole shift. Counters: resident memory (VmRSS) and open descriptors
// after 100 device runs and at the end; neither may grow with the number
// of runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bridge/fw_image_builder.h"
#include "conf_panel_load.h"
#include "install_bench.h"
#include "process_figures.h"
#include "protocol/chip_models.h"
#include "qfwupdate.h"
#include "qtbridge/enum_device.h"
#include "runner.h"

namespace {

namespace fs = std::filesystem;
// Each round advances the count by this number, so 10,000 device runs take 2,500 rounds.
constexpr int kBridges = 4;
constexpr int kModel = 7;


// The input files of one shift, in a folder named after the process id so that two processes do
// not share it. The destructor removes the folder, so the object must outlive the runs that read
// from it.
struct Shift {
  fs::path dir;
  fs::path cfg, image, bench;

  Shift() {
    dir = fs::temp_directory_path() / ("bench_long_shift_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    cfg = dir / "line.cfg";
    // The runs work on a copy, so nothing written to it can reach the source tree's file.
    fs::copy_file(fs::path(BATCHLINE_SOURCE_DIR) / "configure" / "KX5530.cfg", cfg, fs::copy_options::overwrite_existing);
    FwImageRecipe recipe;
    // Taken from the model's series so that the image matches the simulated bridges. The lookup is
    // dereferenced directly, so kModel has to be a known model.
    recipe.chipCode = protocol::kSeriesChipCode[protocol::findChipModel(kModel)->series];
    recipe.major = 3;
    // The builder adds 2048 bytes to the payload, which makes the file 64 KiB.
    const std::vector<uint8_t> bytes = buildFwImage(recipe, patternPayload(64 * 1024 - 2048, 3));
    image = dir / "normal.bin";
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    bench = dir / "bench.json";
    // The stream closes when the constructor ends, so the bench file is complete before a run
    // opens it.
    std::ofstream out(bench);
    out << "{\"bridges\":[";
    for (int i = 0; i < kBridges; ++i)
      out << (i ? "," : "") << "{\"name\":\"shift-" << i << "\",\"model_id\":" << kModel
          << ",\"flash_size\":\"0x400000\",\"flash_jedec_id\":\"0x00C84016\",\"boot_mode\":\"flash\"}";
    out << "]}\n";
  }
  ~Shift() { fs::remove_all(dir); }
};

// Figures at run 100, at run 1,000 (the slope between them and the end
// tells growth from warm-up) and at the end.
struct Probe {
  long rss100 = 0, fds100 = 0, rss1000 = 0;
  // Takes a figure in the round that crosses the mark, so the step need not hit it exactly: 96 to
  // 100 triggers the first, 996 to 1000 the second. A shift shorter than a mark leaves its figure
  // at 0.
  void after(int64_t runs, int64_t before) {
    if (before < 100 && runs >= 100) {
      rss100 = residentKib();
      fds100 = openDescriptors();
    }
    if (before < 1000 && runs >= 1000) rss1000 = residentKib();
  }
  // The end figures are measured inside this call, so it belongs right after the last round.
  void report(benchmark::State& state, int64_t runs, int64_t failed) const {
    state.counters["device_runs"] = double(runs);
    state.counters["failed"] = double(failed);
    state.counters["rss_kib_at_100"] = double(rss100);
    state.counters["rss_kib_at_1000"] = double(rss1000);
    state.counters["rss_kib_at_end"] = double(residentKib());
    state.counters["fds_at_100"] = double(fds100);
    state.counters["fds_at_end"] = double(openDescriptors());
  }
};

void BM_LongShiftCli(benchmark::State& state) {
  const int64_t target = state.range(0);
  Shift shift;
  for (auto _ : state) {
    Probe probe;
    int64_t runs = 0, failed = 0;
    while (runs < target) {
      std::ostringstream out, err;
      const int code = cli::runCli({"batchline-cli", "--bench", shift.bench.string(), "run", "--steps", "fw,pg", "--fw",
                                    shift.image.string(), "--cfg", shift.cfg.string(), "--increment-serial",
                                    "--parallel", "--json"},
                                   out, err);
      // The exit code covers the whole call, so a nonzero one counts all four bridges as failed.
      failed += code == 0 ? 0 : kBridges;
      probe.after(runs + kBridges, runs);
      runs += kBridges;
    }
    probe.report(state, runs, failed);
  }
}

void BM_LongShiftController(benchmark::State& state) {
  const int64_t target = state.range(0);
  Shift shift;
  // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "bench_long_shift";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  for (auto _ : state) {
    platform::SimHostOptions options;
    options.benchFile = shift.bench.string();
    if (!installBench(state, options)) return;
    Probe probe;
    int64_t runs = 0, failed = 0;
    {
      // These objects live in an inner scope: both are destroyed before the end figures are read
      // and before the host they run on is uninstalled.
      ENUM_DEVICE hotplug;
      hotplug.start_device_notify(3);
      QFwUpdate controller;
      QObject::connect(&hotplug, &ENUM_DEVICE::send_Device_Arrival, &controller, &QFwUpdate::RECEIVE_Device_Arrival);
      // Counts devices that ran and did not pass; devices the search missed are added after each
      // round.
      QObject::connect(&controller, &QFwUpdate::Device_result, [&](DeviceRunResult r) { failed += !r.pass; });
      QFwUpdateData data;
      data.settings.setSteps(kStepFw | kStepPg);
      data.settings.UpdateSettings |= kRunParallel;
      data.settings.PGSettings |= kPgIncrementSerial;
      data.settings.CfgSel = QString::fromStdString(shift.cfg.string());
      data.settings.FwFlashBinSel = QString::fromStdString(shift.image.string());
      (void)loadConfPanelValues(data.settings.CfgSel, data.settings.FwFlashBinSel, &data.panel);
      while (runs < target) {
        QEventLoop search;
        // Connected before the search is triggered, because a missed signal would leave exec()
        // waiting. The loop is local, so its connection goes with it each round.
        QObject::connect(&hotplug, &ENUM_DEVICE::diskList_isReady, &search, &QEventLoop::quit);
        hotplug.on_searchDevice_triggered();
        search.exec();
        // Holds pointers to the hotplug object's own entries, so it is rebuilt after every search
        // and not kept between rounds.
        Dlist::DLIST_SEL all;
        for (Dlist::DEVICE_INF& dev : hotplug.deviceList()) all.push_back(&dev);
        QEventLoop loop;
        QObject::connect(&controller, &QFwUpdate::send_qfwupdate_finished, &loop, &QEventLoop::quit);
        controller.Start_FwUpdate_Thread(all, data);
        loop.exec();
        // Delivers events still queued when the loop quit, so their work is not left to pile up
        // over the rounds.
        QCoreApplication::processEvents();
        // With three of four bridges found this adds 1, so a vanished bridge counts as a failure
        // too.
        failed += kBridges - int64_t(all.size());
        probe.after(runs + kBridges, runs);
        runs += kBridges;
      }
    }
    probe.report(state, runs, failed);
    platform::uninstallHost();
  }
}

// One iteration is already the whole shift, so the count is fixed at 1 to keep the library from
// repeating it.
BENCHMARK(BM_LongShiftCli)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LongShiftController)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
