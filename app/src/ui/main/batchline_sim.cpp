// `batchline-sim`: the operator's window on the simulated bench of bridges,
// for training, demonstrations and trying a run before hardware arrives.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <memory>

#include "mainwindow.h"
#include "platform/host.h"
#include "platform/sim_host.h"
#include "qtbridge/qt_log_output.h"
#include "qtbridge/socket_names.h"
#include "station/station_paths.h"
#include "station/station_settings.h"

namespace {

// Looks at the raw arguments because the kind of application object has to be chosen before the
// parser can run on it. The match is exact, and a command line without arguments gives false.
bool asksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == "--help" || arg == "-h" || arg == "-?" || arg == "--help-all") return true;
  }
  return false;
}

}  // namespace

// Parses the options, installs a simulated host and opens the same window class as the station's
// program. Socket labels and host are both in place before MainWindow is built, since its
// constructor starts a device search. A failure in either prints one line and ends with code 1.
int main(int argc, char** argv) {
  // The help needs no display.
  std::unique_ptr<QCoreApplication> app(asksForHelp(argc, argv) ? new QCoreApplication(argc, argv)
                                                                 : new QApplication(argc, argv));
  QCommandLineParser parser;
  parser.setApplicationDescription("The Batchline window on a simulated bench of bridges.");
  parser.addHelpOption();
  const QCommandLineOption bench("bench", "Bench file (JSON) describing the bridges; default: four bridges of mixed models.", "FILE");
  const QCommandLineOption state("sim-state", "Folder that keeps the bridges' state and volumes between runs.", "DIR");
  const QCommandLineOption root("station-root",
                                "Read the station's socket labels (the sockets line of etc/batchline/station.conf, "
                                "see `batchline-cli station learn-sockets`) below DIR.",
                                "DIR");
  parser.addOption(bench);
  parser.addOption(state);
  parser.addOption(root);
  // process prints the help, or an error for an unknown option, and exits by itself, so the code
  // below does not have to handle either.
  parser.process(*app);
  if (parser.isSet(root)) {
    station::StationSettings settings;
    std::string error;
    if (!station::readStationSettings(station::StationPaths(parser.value(root).toStdString()).settingsFile(),
                                      &settings, &error)) {
      std::fprintf(stderr, "batchline-sim: %s\n", error.c_str());
      return 1;
    }
    Dlist::setSocketLabels(station::labelsByPort(settings.sockets));
  }

  installQtLogOutput();
  platform::SimHostOptions options;
  options.benchFile = parser.value(bench).toStdString();
  options.stateDir = parser.value(state).toStdString();
  std::string error;
  std::unique_ptr<platform::SimHost> host = platform::createSimHost(options, &error);
  // A null host means the bench could not be set up; `error` is then printed as the reason.
  if (!host) {
    std::fprintf(stderr, "batchline-sim: %s\n", error.c_str());
    return 1;
  }
  platform::installHost(std::move(host));
  // No phrases or station data are passed, so the constructor's default arguments apply.
  MainWindow window(argc, argv);
  window.show();
  return app->exec();
}
