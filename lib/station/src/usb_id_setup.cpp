/*
 * Puts a choice of USB ids into effect: it saves them in the settings, rewrites the udev rule,
 * then has udev reload its rules and apply them to nodes already present. The steps stop at the
 * first failure and earlier ones are not undone; the list of finished steps tells how far it got.
 */
#include "station/usb_id_setup.h"

#include <algorithm>
#include <filesystem>

#include "platform/run_tool.h"
#include "platform/station_devices.h"
#include "station/station_settings.h"
#include "station/udev_rule.h"
#include "text_file.h"

namespace station {
namespace fs = std::filesystem;
namespace {

bool runUdevadm(const StationPaths& paths, const std::vector<std::string>& args, std::string* error) {
  platform::ToolResult result;
  const int32_t status = platform::runSystemTool(paths.udevadm(), args, 60, &result);
  // Two results must both be zero: the first tells whether the tool could be run, the second how
  // it exited. Only in the latter case is its output quoted in the error.
  if (status == 0 && result.exitStatus == 0) return true;
  std::string words;
  for (const std::string& arg : args) words += (words.empty() ? "" : " ") + arg;
  std::string said = result.output;
  while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
  *error = "udevadm " + words + " failed: " + (status != 0 ? paths.udevadm() + " cannot be run" : said);
  return false;
}

}  // namespace

bool applyUsbIds(const StationPaths& paths, const std::vector<std::string>& ids, std::vector<std::string>* done,
                 std::string* error) {
  // Read before the file is replaced, because the former ids are needed for the trigger below and
  // the group for the rule.
  StationSettings old;
  if (!readStationSettings(paths.settingsFile(), &old, error)) return false;
  std::string current;
  readTextFile(paths.settingsFile(), &current);  // none yet: a new file
  const std::string settingsText = withSetting(current, "usb-ids", usbIdsText(ids));
  if (!writeTextFile(paths.settingsFile(), settingsText, error)) return false;
  done->push_back("wrote usb-ids = " + usbIdsText(ids) + " to " + paths.settingsFile());
  if (!writeTextFile(paths.udevRuleFile(), udevRuleText(ids, old.group), error)) return false;
  done->push_back("wrote " + paths.udevRuleFile());

  if (!runUdevadm(paths, {"control", "--reload-rules"}, error)) return false;
  std::vector<std::string> trigger = {"trigger", "--action=change"};
  const platform::LinuxPaths& machine = paths.machine;
  for (const platform::StorageNode& node : platform::storageNodes(machine)) {
    // Nodes of former ids are included so that udev evaluates them again under rules that may no
    // longer name them.
    const bool concerned = node.usb && (std::count(ids.begin(), ids.end(), node.usbId) > 0 ||
                                        std::count(old.usbIds.begin(), old.usbIds.end(), node.usbId) > 0);
    if (!concerned) continue;
    // A node sg3 becomes /class/scsi_generic/sg3 below the sys root, and sdb becomes
    // /class/block/sdb.
    const char* kind = node.name.compare(0, 2, "sg") == 0 ? "/class/scsi_generic/" : "/class/block/";
    trigger.push_back(machine.sys + kind + node.name);
  }
  // Only the two fixed words are there. Running udevadm trigger without a device would touch every
  // device of the machine, so it is skipped.
  if (trigger.size() == 2) {
    done->push_back("udev reloaded its rules; no device of these ids is plugged in");
    return true;
  }
  if (!runUdevadm(paths, trigger, error)) return false;
  done->push_back("udev reloaded its rules and applied them to " + std::to_string(trigger.size() - 2) +
                  " device node(s) of these and the former ids");
  return true;
}

}  // namespace station
