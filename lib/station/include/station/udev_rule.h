// The udev rule that gives the operators' group the device nodes of the
// bridges (their SCSI generic and block nodes) and of nothing else, made
// from the station's USB ids.
#pragma once

#include <string>
#include <vector>

namespace station {

// The whole rule file for `ids` (normalised) and `group` (a valid name).
std::string udevRuleText(const std::vector<std::string>& ids, const std::string& group);

// The lines that differ between the rule file's `actual` text and the
// `expected` one: "- line" for a line only in the file, "+ line" for one
// missing from it, in file order. Empty when they are the same.
std::vector<std::string> ruleDifference(const std::string& expected, const std::string& actual);

}  // namespace station
