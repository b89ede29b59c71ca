// The bridges' USB ids are set, the rule file made from them is in place
// unchanged, and udev runs to apply it.
#include <filesystem>

#include "station/station_check.h"
#include "station/udev_rule.h"
#include "text_file.h"

namespace station {
namespace fs = std::filesystem;
namespace {

// systemd-udevd (or an older udevd) in the process table.
bool udevdRuns(const StationPaths& paths) {
  std::error_code ec;
  for (fs::directory_iterator it(paths.at("/proc"), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string comm;
    if (!readTextFile(it->path().string() + "/comm", &comm)) continue;
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == "systemd-udevd" || comm == "udevd") return true;
  }
  return false;
}

}  // namespace

std::vector<Finding> checkUdev(const CheckInputs& in) {
  const StationSettings& settings = in.settings;
  const std::string setIds = "sudo batchline-cli station set-usb-ids " +
                             (settings.usbIds.empty() ? std::string("VID:PID ...") : usbIdsText(settings.usbIds));
  std::vector<Finding> found;
  if (settings.usbIds.empty()) {
    found.push_back({false, "no bridge USB ids in /etc/batchline/station.conf", setIds});
  } else {
    found.push_back({true, "bridge USB ids: " + usbIdsText(settings.usbIds), {}});
  }
  const std::string rule = "/etc/udev/rules.d/70-batchline.rules";
  std::string actual;
  if (!readTextFile(in.paths.udevRuleFile(), &actual)) {
    found.push_back({false, "rule file " + rule + " is missing", setIds});
  } else if (!settings.usbIds.empty()) {
    const std::vector<std::string> diff = ruleDifference(udevRuleText(settings.usbIds, settings.group), actual);
    if (diff.empty()) {
      found.push_back({true, "rule file " + rule + " matches the ids", {}});
    } else {
      found.push_back({false, "rule file " + rule + " differs from the one the ids give (- in the file, + expected)",
                       setIds, diff});
    }
  }
  const bool control = fs::exists(in.paths.at("/run/udev/control"));
  if (control && udevdRuns(in.paths)) {
    found.push_back({true, "udev is running", {}});
  } else {
    found.push_back({false, "udev is not running", "sudo systemctl start systemd-udevd"});
  }
  return found;
}

}  // namespace station
