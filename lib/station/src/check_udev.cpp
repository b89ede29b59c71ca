// The bridges' USB ids are set, the rule file made from them is in place
// unchanged, udev runs to apply it, and udisks2 runs for the operators'
// formats.
#include <filesystem>

#include "station/station_check.h"
#include "station/udev_rule.h"
#include "text_file.h"

namespace station {
namespace fs = std::filesystem;
namespace {

// A process named one of `names` in the process table.
bool processRuns(const StationPaths& paths, const std::vector<std::string>& names) {
  std::error_code ec;
  for (fs::directory_iterator it(paths.at("/proc"), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string comm;
    if (!readTextFile(it->path().string() + "/comm", &comm)) continue;
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    for (const std::string& wanted : names) {
      if (comm == wanted) return true;
    }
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
  if (control && processRuns(in.paths, {"systemd-udevd", "udevd"})) {
    found.push_back({true, "udev is running", {}});
  } else {
    found.push_back({false, "udev is not running", "sudo systemctl start systemd-udevd"});
  }
  // An operator's process may not re-read a partition table or mount a
  // volume: the formats ask udisks2 (docs/linux-station.md, section 5).
  if (fs::exists(in.paths.at("/run/udisks2")) && processRuns(in.paths, {"udisksd"})) {
    found.push_back({true, "udisks2 is running", {}});
  } else {
    found.push_back({false, "udisks2 is not running (formatting as an ordinary account needs it)",
                     "sudo apt install udisks2 polkitd && sudo systemctl start udisks2"});
  }
  return found;
}

}  // namespace station
