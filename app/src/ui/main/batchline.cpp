// `batchline`: the operator's window on this machine's bridges. It takes
// no options; --help says what it is and where it keeps its settings.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "mainwindow.h"
#include "platform/host.h"
#include "platform/linux_host.h"
#include "qtbridge/qt_log_output.h"
#include "station_start.h"

namespace {

// Printed with fputs, which adds no line end, so the text ends with its own; a percent sign would
// need no doubling.
constexpr const char* kHelp =
    "Usage: batchline\n"
    "The Batchline operator's window on this station's USB storage bridges.\n"
    "\n"
    "It takes no options. Start it in the station's working folder: it keeps its\n"
    "settings, statistics and CSV logs there and lists the configuration files of\n"
    "configure/ and the golden firmware of gdfw/.\n"
    "\n"
    "The station's settings come from /etc/batchline/station.conf: the station's name\n"
    "(shown in the title), the bridges' USB ids (only devices on those ids are taken\n"
    "for bridges) and the fixture's socket labels by USB port (each row starts with\n"
    "its socket; `batchline-cli station learn-sockets`). At start-up the window runs\n"
    "the station check and shows what is wrong, if anything (`batchline-cli station\n"
    "check` lists every condition).\n"
    "The UI lock phrases are read from ~/.config/batchline/ui_lock_phrases.\n"
    "\n"
    "Run it as an operator account in the station's group, never as root: root can\n"
    "write every disk of the station. The program file needs the cap_sys_rawio\n"
    "capability for the bridges' vendor commands.\n";

}  // namespace

// Sets up the surroundings before the window, since MainWindow's constructor already starts a
// device search: log output, then the host, then the station's start-up data. The window is
// declared after the application and is therefore destroyed before it.
int main(int argc, char** argv) {
  // Answered before QApplication exists, so the help works without a display. It counts only as
  // the sole argument; otherwise the arguments go on to QApplication.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  QApplication app(argc, argv);
  installQtLogOutput();
  platform::installHost(platform::createLinuxHost());
  const StationStart station = prepareStation(station::StationPaths());
  // If the phrases cannot be read they arrive empty and the window still opens.
  MainWindow window(argc, argv, nullptr, loadLockPhrases(defaultLockPhrasesPath()), station);
  window.show();
  return app.exec();
}
