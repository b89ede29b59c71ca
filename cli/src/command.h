// batchline-cli's command table. Each group of commands lives in its own
// file and registers itself with a static CommandRegistrar, so adding a
// group is adding a file:
//
//   static int runFlashSize(CliContext& ctx) { ... }
//   static const CommandRegistrar kFlashSize{{"flash-size", "HEX",
//       "Prints the flash size in kB for four identification bytes.",
//       CommandNeeds::Nothing, runFlashSize}};
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "bridge/dhandle.h"
#include "platform/host.h"

namespace cli {

// Exit statuses of every command.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the device or the operation failed
constexpr int kExitUsage = 2;   // the command line is wrong

struct GlobalOptions {
  bool sim = false;
  std::string benchFile;
  std::string simStateDir;
  std::string device;  // empty: the first bridge
  std::vector<std::string> devices;  // every --device given, in order (run takes several)
  bool trace = false;
  std::vector<std::string> usbIds;  // --usb-id, normalised; empty: the station's ids
  std::string stationRoot;  // --station-root; empty: "/"
  std::string records;  // --records URL; empty: the station's setting or its own file
};

// What a command needs before it runs.
enum class CommandNeeds {
  Nothing,  // pure file or data work
  Host,     // the OS host (list)
  AnyDevice,  // an opened device of any kind (ctx.device): standard SCSI commands only
  Device,     // an opened bridge of the family (ctx.device): vendor commands
};

class CliContext {
 public:
  CliContext(GlobalOptions options, std::vector<std::string> args, std::ostream& out,
             std::ostream& err);

  const GlobalOptions& options() const { return options_; }
  // The command's own words after its name (options included).
  const std::vector<std::string>& args() const { return args_; }
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }

  // The opened device (CommandNeeds::Device) and its path.
  dHandle& device() { return device_; }
  const std::string& devicePath() const { return devicePath_; }
  void setDevice(const std::string& path) { devicePath_ = path; }

  // Reports a usage error in one line and returns kExitUsage.
  int usage(const std::string& message);
  // Reports a failure in one line ("<context>: <message>") and returns kExitFailed.
  int fail(const std::string& message);

 private:
  GlobalOptions options_;
  std::vector<std::string> args_;
  std::ostream& out_;
  std::ostream& err_;
  dHandle device_;
  std::string devicePath_;
};

using CommandFn = int (*)(CliContext&);

struct CommandInfo {
  std::string name;   // one or two words: "list", "conf-page read"
  std::string usage;  // arguments after the name
  std::string help;   // one line
  CommandNeeds needs = CommandNeeds::Nothing;
  CommandFn run = nullptr;
};

struct CommandRegistrar {
  explicit CommandRegistrar(CommandInfo info);
};

const std::vector<CommandInfo>& commands();

}  // namespace cli
