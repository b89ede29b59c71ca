/*
 * Renders the udev rule text that opens bridge device nodes to a group, and compares two rule
 * texts line by line. Both functions work on strings alone, so their callers do the file reading
 * and writing.
 */
#include "station/udev_rule.h"

#include <algorithm>
#include <sstream>

namespace station {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace

// Ids must have four digits, one separator and four digits: "1a2b:5530" gives vendor 1a2b and
// product 5530. With fewer than five characters the second substr throws.
std::string udevRuleText(const std::vector<std::string>& ids, const std::string& group) {
  std::string text =
      "# Written by `batchline-cli station set-usb-ids` from /etc/batchline/station.conf;\n"
      "# run it again instead of editing this file.\n"
      "# The SCSI generic and block nodes of the bridges, for the operators' group.\n";
  for (const std::string& id : ids) {
    // The plural SUBSYSTEMS and ATTRS keys also match parent devices, which is where the USB ids
    // live; the singular SUBSYSTEM added below matches the node itself.
    const std::string match = "SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"" + id.substr(0, 4) +
                              "\", ATTRS{idProduct}==\"" + id.substr(5, 4) + "\", GROUP=\"" + group +
                              "\", MODE=\"0660\"\n";
    text += "SUBSYSTEM==\"scsi_generic\", " + match;
    text += "SUBSYSTEM==\"block\", " + match;
  }
  return text;
}

// A longest-common-subsequence difference: rule files are a few lines.
std::vector<std::string> ruleDifference(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> a = linesOf(actual), e = linesOf(expected);
  // common[i][j] is the length of the longest common subsequence of a from i and e from j. The
  // extra row and column of zeros are the base that the backward fill starts from.
  std::vector<std::vector<size_t>> common(a.size() + 1, std::vector<size_t>(e.size() + 1, 0));
  for (size_t i = a.size(); i-- > 0;)
    for (size_t j = e.size(); j-- > 0;)
      common[i][j] = a[i] == e[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
  std::vector<std::string> diff;
  size_t i = 0, j = 0;
  while (i < a.size() || j < e.size()) {
    if (i < a.size() && j < e.size() && a[i] == e[j]) {
      ++i, ++j;
    } else if (i < a.size() && (j == e.size() || common[i + 1][j] >= common[i][j + 1])) {
      diff.push_back("- " + a[i++]);
    } else {
      diff.push_back("+ " + e[j++]);
    }
  }
  return diff;
}

}  // namespace station
