/*
 * Runs the parts of the check in a fixed order, joins their findings and turns them into text.
 */
#include "station/station_check.h"

namespace station {

std::vector<Finding> checkStation(const CheckInputs& inputs) {
  std::vector<Finding> all;
  // The list's type is deduced, so each part must have the same signature.
  for (auto part : {checkAccount, checkPrograms, checkUdev, checkDeviceNodes, checkFiles}) {
    for (Finding& finding : part(inputs)) all.push_back(std::move(finding));
  }
  return all;
}

std::vector<std::string> findingLines(const Finding& finding) {
  std::vector<std::string> lines = {finding.ok ? "OK       " + finding.what
                                               : "PROBLEM  " + finding.what + "; fix: " + finding.fix};
  // Nine spaces line the details up with the text after "OK       " and "PROBLEM  ".
  for (const std::string& detail : finding.details) lines.push_back("         " + detail);
  return lines;
}

// An empty list counts as OK.
bool allOk(const std::vector<Finding>& findings) {
  for (const Finding& finding : findings)
    if (!finding.ok) return false;
  return true;
}

}  // namespace station
