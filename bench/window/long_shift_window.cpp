// The long shift through the operator's window, offscreen: one window on
// one simulated bench of four bridges running their firmware, F6 pressed again and again until
// 10,000 device runs (disk format step) have gone through the window's
// own run path (start checks, controller, workers, table, statistics).
// Prints resident memory (VmRSS, freed heap handed back first) and open
// descriptors after 100 device runs, after 1,000, 5,000 and at the end.
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "mainwindow.h"
#include "platform/host.h"
#include "../process_figures.h"
#include "platform/sim_host.h"
#include "qfwupdate.h"
#include "ui_mainwindow.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const long target = argc > 1 ? std::atol(argv[1]) : 10000;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("long_shift_window_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  if (::chdir(dir.c_str()) != 0) return 1;  // the window keeps its INI files here
  QApplication app(argc, argv);
  std::string error;
  platform::SimHostOptions options;
  for (int i = 0; i < 4; ++i) {
    sim::BridgeConfig c;
    c.name = "shift-" + std::to_string(i);
    c.modelId = 7;
    c.flashSize = 4u << 20;
    c.jedecId = 0x00C84016;
    c.bootMode = "flash";
    options.bridges.push_back(c);
  }
  auto host = platform::createSimHost(options, &error);
  if (!host) {
    std::fprintf(stderr, "long_shift_window: %s\n", error.c_str());
    return 1;
  }
  platform::installHost(std::move(host));
  long runs = 0;
  {
    MainWindow window(0, nullptr, nullptr, LockPhrases{"KeyPhraseOfTwentyFiveChrs", "VectorPhraseOfTwentySevenCh"});
    window.show();
    Ui::MainWindow& ui = *window.form();
    if (!QTest::qWaitFor([&] { return ui.actionUpdate->isEnabled(); }, 20000)) return 1;
    ui.actionStep_Fwupdate->setChecked(false);
    ui.actionStep_PG->setChecked(false);
    ui.actionStep_Disk->setChecked(true);
    long rss100 = 0, fds100 = 0, rss1000 = 0, rss5000 = 0, passed = 0;
    QObject::connect(window.controller(), &QFwUpdate::Device_result, [&](DeviceRunResult r) { passed += r.pass; });
    while (runs < target) {
      const long before = runs;
      ui.actionUpdate->trigger();
      if (!QTest::qWaitFor([&] { return !window.runInProgress(); }, 60000)) {
        std::fprintf(stderr, "long_shift_window: a run did not end\n");
        return 1;
      }
      QApplication::processEvents();
      runs += 4;
      // Freed heap handed back first: what stays is what the window holds.
      const bool probe = (before < 100 && runs >= 100) || (before < 1000 && runs >= 1000) ||
                         (before < 5000 && runs >= 5000) || runs >= target;
      if (probe) ::malloc_trim(0);
      if (before < 100 && runs >= 100) {
        rss100 = residentKib();
        fds100 = openDescriptors();
      }
      if (before < 1000 && runs >= 1000) rss1000 = residentKib();
      if (before < 5000 && runs >= 5000) rss5000 = residentKib();
    }
    std::printf("window: device_runs=%ld passed=%ld rss_kib_at_100=%ld rss_kib_at_1000=%ld rss_kib_at_5000=%ld rss_kib_at_end=%ld fds_at_100=%ld fds_at_end=%ld\n",
                runs, passed, rss100, rss1000, rss5000, residentKib(), fds100, openDescriptors());
  }
  platform::uninstallHost();
  std::filesystem::remove_all(dir);
  return 0;
}
