#include "runner.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "args.h"
#include "bridge/log.h"
#include "command.h"
#include "platform/linux_host.h"
#include "platform/sim_host.h"
#include "platform/system_text.h"
#include "trace_line.h"

namespace cli {
namespace {

constexpr const char* kGlobalHelp =
    "usage: batchline-cli [global options] COMMAND [arguments]\n"
    "\n"
    "global options:\n"
    "  --sim             use the simulated bench (default bench of four bridges)\n"
    "  --bench FILE      use the simulated bench described by FILE (implies --sim)\n"
    "  --sim-state DIR   keep the simulated bridges' state in DIR between runs (implies --sim)\n"
    "  --device PATH     the device to work on (default: the first bridge); run takes\n"
    "                    several --device options (default: every bridge found)\n"
    "  --trace           print one line per pass-through request to stderr\n"
    "  --help            this text\n"
    "\n"
    "Numbers are decimal or 0x-hex. Exit status: 0 success, 1 the device or the\n"
    "operation failed, 2 usage error.\n"
    "\n"
    "commands:\n";

// Takes the global options out of `words`, wherever they stand.
bool takeGlobalOptions(std::vector<std::string>& words, GlobalOptions* options, bool* help,
                       std::string* error) {
  std::vector<std::string> rest;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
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
    } else if (word == "--device") {
      if (!value(&options->device)) return false;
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
  std::unique_ptr<platform::SimHost> host = platform::createSimHost(simOptions, &error);
  if (!host) {
    err << "batchline-cli: " << error << "\n";
    return false;
  }
  *sim = host.get();
  platform::installHost(std::move(host));
  return true;
}

std::string openErrorText(int32_t status) {
  std::string text;
  int32_t failure = 0;
  if (!platform::systemMessage(status, &text, &failure)) return "error " + std::to_string(status);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

int runDeviceCommand(const CommandInfo& info, CliContext& ctx) {
  std::string path = ctx.options().device;
  if (path.empty()) {
    const auto present = platform::host().storage().present();
    if (present.empty()) return ctx.fail("no bridge found");
    path = present.front().path;
  }
  ctx.setDevice(path);
  const int32_t status = ctx.device().open(path.c_str());
  if (status != 0)
    return ctx.fail("cannot open device: " + openErrorText(status) + " (status " +
                    std::to_string(status) + ")");
  const int result = info.run(ctx);
  ctx.device().close();
  return result;
}

}  // namespace

int runCli(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  std::vector<std::string> words(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
  GlobalOptions options;
  bool help = false;
  std::string error;
  if (!takeGlobalOptions(words, &options, &help, &error)) {
    err << "batchline-cli: " << error << "\n";
    return kExitUsage;
  }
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
  if (help) {
    out << "usage: batchline-cli [global options] " << info->name << " " << info->usage << "\n"
        << info->help << "\n";
    return kExitOk;
  }
  CliContext ctx(options, std::vector<std::string>(words.begin() + consumed, words.end()), out, err);
  if (info->needs == CommandNeeds::Nothing) return info->run(ctx);

  platform::SimHost* sim = nullptr;
  if (!installHost(options, err, &sim)) return kExitFailed;
  if (options.trace)
    platform::setPassThroughObserver(
        [&err](const platform::PassThroughEvent& event) { err << traceLine(event) << "\n"; });
  int result = info->needs == CommandNeeds::Device ? runDeviceCommand(*info, ctx) : info->run(ctx);
  platform::setPassThroughObserver({});
  if (sim && !options.simStateDir.empty() && sim->saveState() != 0) {
    err << "batchline-cli: cannot save the simulated bench's state: " << sim->stateError() << "\n";
    if (result == kExitOk) result = kExitFailed;
  }
  platform::uninstallHost();
  return result;
}

}  // namespace cli
