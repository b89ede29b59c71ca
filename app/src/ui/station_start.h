// What the window learns about its station at start-up: the station's
// name for the title, and the findings of the station check when
// something is wrong, shown once.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "station/station_paths.h"

class QMainWindow;

struct StationStart {
  QString name;          // empty: no station settings (the simulated bench)
  QStringList problems;  // the check's lines when something is wrong; empty when all is OK
  std::string recordsDatabase;  // the station's records-database setting; empty: its own file
  bool serialFromRecords = false;  // serial-source = records
};

// For `batchline` on the machine's bridges: reads the station's settings
// below `paths`, makes their USB ids the only ones taken for bridges and
// their socket labels the names of the bridges' ports,
// runs the station check (for this account, its UI lock phrases and the
// current folder) and logs a warning when the program runs as root.
StationStart prepareStation(const station::StationPaths& paths);

// Adds the station's name to the window's title and shows the problems,
// if any, in a message box that does not block the window.
void applyStationStart(QMainWindow* window, const StationStart& start);
