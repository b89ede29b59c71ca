/*
 * Reads the station settings, applies them to the program and runs the station check, then shows
 * the outcome on the window. The settings come first because the USB ids, the socket labels and
 * the check all draw on them. StationStart carries the result from prepareStation to
 * applyStationStart, where an empty problem list means that no box appears.
 */
#include "station_start.h"

#include <QDir>
#include <QMainWindow>
#include <QMessageBox>

#include "bridge/log.h"
#include "platform/bridge_usb_ids.h"
#include "qtbridge/socket_names.h"
#include "station/lock_phrases_path.h"
#include "station/station_check.h"

StationStart prepareStation(const station::StationPaths& paths) {
  StationStart start;
  station::CheckInputs inputs;
  inputs.paths = paths;
  inputs.account = station::currentAccount();
  if (inputs.account.root()) BL_LOG(LOG_WARNING, "%s", station::kRootWarning);
  std::string error;
  if (!station::readStationSettings(paths.settingsFile(), &inputs.settings, &error)) {
    // No ids can be trusted: none is taken for a bridge's until the file is fixed.
    BL_LOG(LOG_CRITICAL, "%s", error.c_str());
    // The return below also skips the labels, the name and the check, so the caller gets this
    // single problem and an empty name.
    platform::refuseEveryUsbId();
    start.problems << QString::fromStdString("PROBLEM  " + error + "; fix: correct that line");
    return start;
  }
  platform::setBridgeUsbIds(inputs.settings.usbIds);
  Dlist::setSocketLabels(station::labelsByPort(inputs.settings.sockets));
  start.name = QString::fromStdString(inputs.settings.name);
  start.recordsDatabase = inputs.settings.recordsDatabase;
  start.serialFromRecords = inputs.settings.serialSource == "records";
  inputs.lockPhrasesFile = station::lockPhrasesPath();
  inputs.workingFolder = QDir::currentPath().toStdString();
  const std::vector<station::Finding> findings = station::checkStation(inputs);
  if (station::allOk(findings)) return start;
  for (const station::Finding& finding : findings) {
    // One failed finding can give several lines; each is logged and also kept for the message box.
    if (finding.ok) continue;
    for (const std::string& line : station::findingLines(finding)) {
      BL_LOG(LOG_WARNING, "station check: %s", line.c_str());
      start.problems << QString::fromStdString(line);
    }
  }
  return start;
}

void applyStationStart(QMainWindow* window, const StationStart& start) {
  if (!start.name.isEmpty()) window->setWindowTitle(window->windowTitle() + " - " + start.name);
  // The title is set before this return, so a station without problems still shows its name.
  if (start.problems.isEmpty()) return;
  // The box lives on the heap because show() returns at once and the box must outlast this
  // function. Closing it deletes it; otherwise it goes with its parent window.
  auto* box = new QMessageBox(QMessageBox::Warning, "Station check",
                              "This station is not set up as it should be:\n\n" + start.problems.join('\n') +
                                  "\n\n`batchline-cli station check` shows every condition.",
                              QMessageBox::Ok, window);
  box->setObjectName("stationCheckBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}
