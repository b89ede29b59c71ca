// `station check` and `station set-usb-ids`: the station's set-up, read
// from the machine (below --station-root, "/" by default).
#include <unistd.h>

#include <QDir>
#include <ostream>

#include "args.h"
#include "command.h"
#include "station/lock_phrases_path.h"
#include "station/station_check.h"
#include "station/usb_id_choice.h"
#include "station/usb_id_setup.h"

namespace cli {
namespace {

// Implements two commands that share one set of paths, built from --station-root, so the option
// redirects both alike. The check gathers settings, account, lock phrase file and working folder
// into one CheckInputs, passes it to checkStation and prints the findings. Setting the ids first
// has the words chosen and checked, then applied. Neither command needs the host or a device
// opened for it.
station::StationPaths stationPaths(const CliContext& ctx) { return {ctx.options().stationRoot}; }

int runCheck(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {"--lock-phrases", "--folder"}, {}, &args, &error)) return ctx.usage(error);
  if (!args.positional.empty()) return ctx.usage("station check takes no positional arguments");
  station::CheckInputs inputs;
  inputs.paths = stationPaths(ctx);
  // Settings that cannot be read end the command here with a failure, not as one finding among
  // others, because the checks take the settings as input.
  if (!station::readStationSettings(inputs.paths.settingsFile(), &inputs.settings, &error)) return ctx.fail(error);
  inputs.account = station::currentAccount();
  inputs.lockPhrasesFile = args.option("--lock-phrases", station::lockPhrasesPath());
  inputs.workingFolder = args.option("--folder", QDir::currentPath().toStdString());
  const std::vector<station::Finding> findings = station::checkStation(inputs);
  // One finding may yield several lines. The exit status comes from allOk over the findings, not
  // from the printed text.
  for (const station::Finding& finding : findings)
    for (const std::string& line : station::findingLines(finding)) ctx.out() << line << "\n";
  return station::allOk(findings) ? kExitOk : kExitFailed;
}

// Choosing and applying are separate so that nothing is applied unless the whole list is accepted:
// with one bad id among three, applyUsbIds is not called at all.
int runSetUsbIds(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {}, {}, &args, &error)) return ctx.usage(error);
  const station::StationPaths paths = stationPaths(ctx);
  std::vector<std::string> ids, problems;
  if (!station::chooseUsbIds(args.positional, paths.machine, &ids, &problems)) {
    for (const std::string& problem : problems) ctx.err() << "batchline-cli: " << problem << "\n";
    // No words at all is a usage error (2); words that were given but refused are a failure (1).
    return args.positional.empty() ? kExitUsage : kExitFailed;
  }
  std::vector<std::string> done;
  const bool applied = station::applyUsbIds(paths, ids, &done, &error);
  // The finished steps are printed before the result is looked at, so when applying stops halfway
  // the operator still sees what was already done, followed by the error.
  for (const std::string& line : done) ctx.out() << line << "\n";
  return applied ? kExitOk : ctx.fail(error);
}

// The name is two words, which CommandInfo allows; the words after it are what parseArgs receives.
const CommandRegistrar kStationCheck{
    {"station check", "[--lock-phrases FILE] [--folder DIR]",
     "Checks this station's set-up, one line per condition: OK, or PROBLEM with the command "
     "that fixes it (the two programs carry cap_sys_rawio; the account is in the operators' "
     "group and not root; the bridges' USB ids are set and /etc/udev/rules.d/70-batchline.rules "
     "matches them, else its difference; udev runs; udisks2 runs (formats as an ordinary "
     "account need it); each plugged bridge's generic and block "
     "nodes are read-write for the group and no other disk's are; the formatting tools are "
     "there; the UI lock phrases (FILE, default the account's) are the account's with mode "
     "0600; the working folder (DIR, default the current one) is writable). Exit status 0 "
     "only when everything is OK.",
     CommandNeeds::Nothing, runCheck}};

const CommandRegistrar kStationSetUsbIds{
    {"station set-usb-ids", "VID:PID...",
     "Sets the USB ids of the station's bridges (as root): writes them to "
     "/etc/batchline/station.conf, writes /etc/udev/rules.d/70-batchline.rules from them "
     "(that file only) and has udev reload its rules and apply them to the devices of the new "
     "and the old ids. Refuses, one line per id, an id that does not parse, a repeated one, a "
     "USB hub's and the one of the bridge holding this machine's system disk.",
     CommandNeeds::Nothing, runSetUsbIds}};

}  // namespace
}  // namespace cli
