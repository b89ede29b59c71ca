// The checks of a station's set-up: one finding per condition, OK or a
// problem with the exact command that fixes it. Every fact is read from
// the machine (below the paths' root): files, their modes and owners,
// file capabilities, sysfs, the process table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "station/account.h"
#include "station/station_paths.h"
#include "station/station_settings.h"

namespace station {

struct Finding {
  Finding(bool isOk, std::string text, std::string fixText = {}, std::vector<std::string> moreLines = {})
      : ok(isOk), what(std::move(text)), fix(std::move(fixText)), details(std::move(moreLines)) {}

  bool ok = true;
  std::string what;                  // what holds, or what is wrong
  std::string fix;                   // a problem's fix: a command, or what to do
  std::vector<std::string> details;  // further lines (a rule file's difference)
};

struct CheckInputs {
  StationPaths paths;
  StationSettings settings;
  Account account;
  std::string lockPhrasesFile;  // the account's UI lock phrases
  std::string workingFolder;    // where the window keeps its settings and logs
};

std::vector<Finding> checkStation(const CheckInputs& inputs);

// "OK       text", or "PROBLEM  text; fix: command", then the details
// indented, one per line.
std::vector<std::string> findingLines(const Finding& finding);

bool allOk(const std::vector<Finding>& findings);

// Parts of the check, in the order checkStation runs them.
std::vector<Finding> checkAccount(const CheckInputs& inputs);
std::vector<Finding> checkPrograms(const CheckInputs& inputs);
std::vector<Finding> checkUdev(const CheckInputs& inputs);
std::vector<Finding> checkDeviceNodes(const CheckInputs& inputs);
std::vector<Finding> checkFiles(const CheckInputs& inputs);

}  // namespace station
