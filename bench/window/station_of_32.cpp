// A station of 32 bridges through the operator's window, offscreen at
// 1280 x 1024: the bridges sit behind two levels of hubs with realistic
// timing, and one parallel run of the format step goes through the window's
// own run path (start checks, controller, workers, table, statistics). A timer due every 10 ms records how late it fires
// (the longest stall of the window's event loop during the run), and the
// table is checked for a row of every bridge inside its view.
// Prints: bridges, rows_in_view, run_s, passed, max_stall_ms, timer_ticks.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "mainwindow.h"
#include "platform/host.h"
#include "platform/sim_host.h"
#include "qfwupdate.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kBridges = 32;

platform::SimHostOptions stationOf32() {
  platform::SimHostOptions options;
  for (int i = 0; i < kBridges; ++i) {
    sim::BridgeConfig c;
    c.name = "line-" + std::to_string(i);
    c.modelId = 7;
    c.flashSize = 4u << 20;
    c.jedecId = 0x00C84016;
    c.bootMode = "flash";
    c.trackId = 500 + i;
    c.timing = sim::realisticTiming();
    options.bridges.push_back(c);
  }
  options.usb.controllers = {{"Simulated USB 3.0 eXtensible Host Controller", "root", ""}};
  platform::SimUsbHub root{"root", "USB Root Hub (USB 3.0)", 1, {{1, "line"}}, ""};
  platform::SimUsbHub line{"line", "Line Hub", 4, {}, ""};
  options.usb.hubs = {root, line};
  for (int h = 0; h < 4; ++h) {
    platform::SimUsbHub hub{"hub-" + std::to_string(h), "Station Hub", 8, {}, ""};
    options.usb.hubs[1].connect[uint32_t(h + 1)] = hub.id;
    for (int p = 0; p < 8; ++p) hub.connect[uint32_t(p + 1)] = "line-" + std::to_string(h * 8 + p);
    options.usb.hubs.push_back(hub);
  }
  return options;
}

// Rows without children (the bridges; hubs and controllers have some)
// whose whole row lies inside the view.
int bridgeRowsInView(QTreeView& view, const QModelIndex& parent = {}) {
  int count = 0;
  const QAbstractItemModel* model = view.model();
  for (int r = 0; r < model->rowCount(parent); ++r) {
    const QModelIndex index = model->index(r, 0, parent);
    if (model->rowCount(index) > 0) {
      count += bridgeRowsInView(view, index);
      continue;
    }
    const QRect rect = view.visualRect(index);
    if (rect.isValid() && view.viewport()->rect().contains(rect)) ++count;
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("station_of_32_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  if (::chdir(dir.c_str()) != 0) return 1;  // the window keeps its INI files here
  QApplication app(argc, argv);
  std::string error;
  auto host = platform::createSimHost(stationOf32(), &error);
  if (!host) {
    std::fprintf(stderr, "station_of_32: %s\n", error.c_str());
    return 1;
  }
  platform::installHost(std::move(host));
  int status = 0;
  {
    MainWindow window(0, nullptr, nullptr, LockPhrases{"KeyPhraseOfTwentyFiveChrs", "VectorPhraseOfTwentySevenCh"});
    window.resize(1280, 1024);
    window.show();
    Ui::MainWindow& ui = *window.form();
    if (!QTest::qWaitFor([&] { return ui.actionUpdate->isEnabled(); }, 60000)) return 1;
    ui.treeView->expandAll();
    QApplication::processEvents();
    const int rowsInView = bridgeRowsInView(*ui.treeView);

    // The format step: a restart into the firmware when needed and the
    // quick format, for every bridge at once (no files to select).
    ui.actionUpdate_Parallel->setChecked(true);
    ui.actionUpdate_Serial->setChecked(false);
    ui.actionStep_Fwupdate->setChecked(false);
    ui.actionStep_PG->setChecked(false);
    ui.actionStep_Disk->setChecked(true);

    int passed = 0;
    QObject::connect(window.controller(), &QFwUpdate::Device_result, [&](DeviceRunResult r) { passed += r.pass; });
    QElapsedTimer clock;
    qint64 lastTick = 0, maxStall = 0, ticks = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    qint64 stallAt = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      if (now - lastTick - 10 > maxStall) stallAt = now;
      maxStall = std::max(maxStall, now - lastTick - 10);
      lastTick = now;
      ++ticks;
    });
    clock.start();
    timer.start(10);
    ui.actionUpdate->trigger();
    const qint64 startPath = clock.elapsed();
    if (!QTest::qWaitFor([&] { return !window.runInProgress(); }, 600000)) {
      std::fprintf(stderr, "station_of_32: the run did not end\n");
      status = 1;
    }
    timer.stop();
    std::printf("window: bridges=%d rows_in_view=%d run_s=%.2f passed=%d max_stall_ms=%lld stall_ended_at_ms=%lld "
                "start_path_ms=%lld timer_ticks=%lld\n",
                kBridges, rowsInView, clock.elapsed() / 1000.0, passed, static_cast<long long>(maxStall),
                static_cast<long long>(stallAt), static_cast<long long>(startPath), static_cast<long long>(ticks));
  }
  platform::uninstallHost();
  std::filesystem::remove_all(dir);
  return status;
}
