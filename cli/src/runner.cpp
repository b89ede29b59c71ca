/*
 * Turns a command line into an exit status. The global options are taken out first, the leading
 * words that remain pick a command, and the rest become its arguments. What the command declares
 * in `needs` decides how far the setup goes: nothing at all, an installed host, or a host with an
 * open device. The host is shared by the whole process, so runCli installs it before the station's
 * settings are applied and removes it after the command, the trace observer and the saving of the
 * bench have finished with it. Bad global options, unknown commands and help end before any host
 * is installed.
 */
#include "runner.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <mutex>

#include "args.h"
#include "bridge/console_output.h"
#include "bridge/log.h"
#include "bridge_choice.h"
#include "command.h"
#include "device_names.h"
#include "platform/bridge_usb_ids.h"
#include "platform/linux_host.h"
#include "platform/sim_host.h"
#include "platform/system_text.h"
#include "station_options.h"
#include "trace_line.h"

namespace cli {
namespace {

// Ends with the `commands:` heading because printHelp writes the command list straight after it.
// The options described here are parsed in takeGlobalOptions, so a change to one needs the
// matching change in the other.
constexpr const char* kGlobalHelp =
    "usage: batchline-cli [global options] COMMAND [arguments]\n"
    "\n"
    "global options:\n"
    "  --sim             use the simulated bench (default bench of four bridges)\n"
    "  --bench FILE      use the simulated bench described by FILE (implies --sim)\n"
    "  --sim-state DIR   keep the simulated bridges' state in DIR between runs (implies --sim)\n"
    "  --device NAME     the device to work on (default: the first bridge): its device\n"
    "                    path (\\\\.\\PHYSICALDRIVEn, \\\\.\\CDROMn, an interface path), its\n"
    "                    Linux node (/dev/sgN, /dev/sdX, /dev/srN), a /dev/disk/by-path/...\n"
    "                    link to it, its USB port path (such as 1-3.2) or the station's\n"
    "                    socket label of that port (`station learn-sockets`); a name no\n"
    "                    present device has, or that names two devices, is refused.\n"
    "                    Commands that send vendor commands refuse a device that is not\n"
    "                    a bridge of the family (by its USB id and INQUIRY product\n"
    "                    revision); run takes several --device options (default: every\n"
    "                    bridge found)\n"
    "  --usb-id VID:PID  a USB id (hexadecimal, e.g. 1a2b:5530) under which the bridges\n"
    "                    show up; may be repeated. With it, a device on any other USB id\n"
    "                    is never taken for a bridge and gets no vendor command, however\n"
    "                    it answers INQUIRY. Without it, the ids of the station's settings\n"
    "                    (/etc/batchline/station.conf, `station set-usb-ids`) apply on the\n"
    "                    real host; without those every USB device may be one; a device\n"
    "                    not on USB never is\n"
    "  --station-root DIR  read the station's settings, its udev rule and the machine's\n"
    "                    files (/etc, /sys, /dev, /proc, /run) below DIR instead of /;\n"
    "                    with --sim the station's ids apply only when this is given\n"
    "  --records URL     the run records' database: postgresql://USER@HOST/DB (a line's\n"
    "                    server; libpq's URL, the PG* variables apply) or sqlite:PATH.\n"
    "                    Default: the station's records-database setting, else\n"
    "                    sqlite:batchline-records.sqlite in the working folder. See run,\n"
    "                    report, history and records\n"
    "  --trace           print one line per pass-through request to stderr, ending\n"
    "                    with device=PATH (the device it went to) and, in a run,\n"
    "                    worker=PATH (the device of the worker that sent it)\n"
    "  --help            this text\n"
    "\n"
    "Numbers are decimal or 0x-hex. Exit status: 0 success, 1 the device or the\n"
    "operation failed, 2 usage error. On the real host, as root, a warning line on\n"
    "standard error says that root can write every disk of the station.\n"
    "\n"
    "commands:\n";

// Takes the global options out of `words`, wherever they stand.
bool takeGlobalOptions(std::vector<std::string>& words, GlobalOptions* options, bool* help,
                       std::string* error) {
  // Words that are no global option collect here in their order and replace `words` only on
  // success. An option unknown here is therefore not an error yet: it is passed on among the
  // command's words.
  std::vector<std::string> rest;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Takes the following word as the option's value and moves `i` past it, so the loop does not
    // see it again. The value is taken as it stands, even when it looks like an option: `--bench
    // --sim` names a bench file called `--sim`.
    auto value = [&](std::string* into) {
      if (i + 1 >= words.size()) {
        *error = "option " + word + " needs a value";
        return false;
      }
      *into = words[++i];
      return true;
    };
    if (word == "--sim") {
      options->sim = true;
    } else if (word == "--trace") {
      options->trace = true;
    } else if (word == "--help" || word == "-h") {
      *help = true;
    } else if (word == "--bench") {
      if (!value(&options->benchFile)) return false;
      options->sim = true;
    } else if (word == "--sim-state") {
      if (!value(&options->simStateDir)) return false;
      options->sim = true;
    } else if (word == "--usb-id") {
      std::string text, id;
      if (!value(&text)) return false;
      // Checked while parsing, so a mistyped id ends the run before any device is opened. What is
      // stored is the `id` that the parser gives back, not the text as typed.
      if (!platform::parseUsbId(text, &id)) {
        *error = "--usb-id " + text + ": expected four and four hexadecimal digits, such as 1a2b:5530";
        return false;
      }
      options->usbIds.push_back(id);
    } else if (word == "--records") {
      if (!value(&options->records)) return false;
    } else if (word == "--station-root") {
      if (!value(&options->stationRoot)) return false;
    } else if (word == "--device") {
      if (!value(&options->device)) return false;
      // `device` keeps the last name given and `devices` keeps all of them in order. After
      // `--device A --device B`, a command on a single device works on B, while the list holds A
      // and B.
      options->devices.push_back(options->device);
    } else {
      rest.push_back(word);
    }
  }
  words = std::move(rest);
  return true;
}

// The command named by the first one or two words (the longer name wins).
const CommandInfo* findCommand(const std::vector<std::string>& words, size_t* consumed) {
  // A two-word match returns at once, but a one-word match is only remembered, because a longer
  // name may still follow in the list. *consumed is set only on a match, and the pointer returned
  // leads into the list that commands() gives.
  const CommandInfo* found = nullptr;
  for (const CommandInfo& info : commands()) {
    const bool twoWords = info.name.find(' ') != std::string::npos;
    if (twoWords && words.size() >= 2 && info.name == words[0] + " " + words[1]) {
      *consumed = 2;
      return &info;
    }
    if (!twoWords && !words.empty() && info.name == words[0]) {
      found = &info;
      *consumed = 1;
    }
  }
  return found;
}

void printHelp(std::ostream& out) {
  out << kGlobalHelp;
  // A copy, so that sorting for display leaves the order of the command list itself alone.
  std::vector<CommandInfo> sorted = commands();
  std::sort(sorted.begin(), sorted.end(),
            [](const CommandInfo& a, const CommandInfo& b) { return a.name < b.name; });
  for (const CommandInfo& info : sorted)
    out << "  " << info.name << (info.usage.empty() ? "" : " " + info.usage) << "\n      "
        << info.help << "\n";
}

// Installs the host the options ask for. *sim is set for the simulated one.
bool installHost(const GlobalOptions& options, std::ostream& err, platform::SimHost** sim) {
  *sim = nullptr;
  if (!options.sim) {
    platform::installHost(platform::createLinuxHost());
    return true;
  }
  platform::SimHostOptions simOptions;
  simOptions.benchFile = options.benchFile;
  simOptions.stateDir = options.simStateDir;
  std::string error;
  // Null means that the bench could not be built; `error` then says why, and no host has been
  // installed.
  std::unique_ptr<platform::SimHost> host = platform::createSimHost(simOptions, &error);
  if (!host) {
    err << "batchline-cli: " << error << "\n";
    return false;
  }
  *sim = host.get();
  // Ownership passes to the platform here. *sim stays a plain pointer to the same object and must
  // not be used after platform::uninstallHost().
  platform::installHost(std::move(host));
  return true;
}

std::string openErrorText(int32_t status) {
  std::string text;
  int32_t failure = 0;
  // A status the system has no text for is still reported by number, such as `error 1234`. Line
  // ends are cut from a system text because the callers put more words after it on the same line.
  if (!platform::systemMessage(status, &text, &failure)) return "error " + std::to_string(status);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The first present device that opens and is a bridge of the family; the
// device stays open. False, with *skipped naming the devices that did not
// answer INQUIRY (a bridge may be among them), when there is none.
bool openFirstBridge(CliContext& ctx, std::string* skipped) {
  for (const platform::StorageInterface& disk : platform::host().storage().present()) {
    // A device that does not open is passed over without a word; only those that open but give no
    // INQUIRY answer get into *skipped.
    if (ctx.device().open(disk.path.c_str()) != 0) continue;
    const std::string reason = notABridgeReason(ctx.device());
    if (reason.empty()) {
      ctx.setDevice(disk.path);
      return true;
    }
    // The context has one device handle, which is tried on each disk in turn, so a refused device
    // is closed before the next one is opened.
    ctx.device().close();
    // Compares the start of the reason's text, so the wording in notABridgeReason and this prefix
    // must change together. Other reasons mean that the device did answer and is something else,
    // which is not worth reporting.
    if (reason.rfind("does not answer", 0) == 0)
      *skipped += (skipped->empty() ? "" : ", ") + disk.path + " " + reason;
  }
  return false;
}

// Opens the device named by --device, or the first bridge. A device that
// is not a recognised bridge gets no vendor command: a command that needs
// a bridge is refused before it runs.
int runDeviceCommand(const CommandInfo& info, CliContext& ctx) {
  std::string path, error;
  if (!ctx.options().device.empty() && !resolveDeviceName(ctx.options().device, &path, &error))
    return ctx.fail(error);
  // An empty path means that no name was given. The search then accepts only recognised bridges,
  // whatever the command needs, and leaves the one it found open.
  if (path.empty()) {
    std::string skipped;
    if (!openFirstBridge(ctx, &skipped))
      return ctx.fail("no bridge found" + (skipped.empty() ? "" : " (" + skipped + ")"));
  } else {
    ctx.setDevice(path);
    const int32_t status = ctx.device().open(path.c_str());
    if (status != 0)
      return ctx.fail("cannot open device: " + openErrorText(status) + " (status " +
                      std::to_string(status) + ")");
    // Only commands that need CommandNeeds::Device have a named device checked. For the others the
    // reason stays empty, and they run on whatever device was named.
    const std::string reason =
        info.needs == CommandNeeds::Device ? notABridgeReason(ctx.device()) : std::string();
    if (!reason.empty()) {
      ctx.device().close();
      return ctx.fail(reason + "; no vendor command was sent");
    }
  }
  const int result = info.run(ctx);
  ctx.device().close();
  return result;
}

}  // namespace

int runCli(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  // Standard output carries the commands' data only; the library's console
  // lines (sense dumps and the like) are diagnostics.
  setConsoleOutput([&err](const std::string& text) { err << text << std::flush; });
  // Drops the program name; an empty argv gives an empty list instead of stepping past its end.
  std::vector<std::string> words(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
  GlobalOptions options;
  bool help = false;
  std::string error;
  if (!takeGlobalOptions(words, &options, &help, &error)) {
    err << "batchline-cli: " << error << "\n";
    return kExitUsage;
  }
  // No command at all: with --help the list is the requested output and a success, without it a
  // usage error on `err`.
  if (words.empty()) {
    printHelp(help ? out : err);
    return help ? kExitOk : kExitUsage;
  }
  size_t consumed = 0;
  const CommandInfo* info = findCommand(words, &consumed);
  if (!info) {
    err << "batchline-cli: unknown command '" << words[0] << "' (see --help)\n";
    return kExitUsage;
  }
  // Since --help is recognised anywhere, `--help CMD` and `CMD --help` both get here. An unknown
  // command has already been refused, with or without --help.
  if (help) {
    out << "usage: batchline-cli [global options] " << info->name << " " << info->usage << "\n"
        << info->help << "\n";
    return kExitOk;
  }
  CliContext ctx(options, std::vector<std::string>(words.begin() + consumed, words.end()), out, err);
  // Such a command runs with no host installed, so --bench is not read, no station settings are
  // applied and --trace has no effect.
  if (info->needs == CommandNeeds::Nothing) return info->run(ctx);

  platform::SimHost* sim = nullptr;
  if (!installHost(options, err, &sim)) return kExitFailed;
  if (!applyStationSettings(options, err)) {
    platform::uninstallHost();
    return kExitFailed;
  }
  warnWhenRoot(options, err);
  // Workers trace from their own threads: each line goes out whole, in one
  // write, so that lines never mix.
  std::mutex traceMutex;
  if (options.trace)
    platform::setPassThroughObserver([&err, &traceMutex](const platform::PassThroughEvent& event) {
      // The text is put together before the lock is taken, so threads wait for each other only
      // during the write.
      const std::string line = traceLine(event) + "\n";
      std::lock_guard<std::mutex> lock(traceMutex);
      err.write(line.data(), static_cast<std::streamsize>(line.size()));
      err.flush();
    });
  int result = info->needs == CommandNeeds::Host ? info->run(ctx) : runDeviceCommand(*info, ctx);
  // The observer holds references to `traceMutex` and `err`, so it is removed before this function
  // returns.
  platform::setPassThroughObserver({});
  // The bench is saved even after a failed command, and before uninstallHost, which ends the life
  // of `sim`. A failed save turns status 0 into 1 but leaves an earlier failure's own status, such
  // as 2, as it was.
  if (sim && !options.simStateDir.empty() && sim->saveState() != 0) {
    err << "batchline-cli: cannot save the simulated bench's state: " << sim->stateError() << "\n";
    if (result == kExitOk) result = kExitFailed;
  }
  platform::uninstallHost();
  return result;
}

}  // namespace cli
