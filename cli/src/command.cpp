/*
 * Keeps the list that registrars fill during static initialisation, and the error reports that
 * also supply the exit status.
 */
#include "command.h"

#include <ostream>

namespace cli {
namespace {

// A local static is built at the first call, so registrars in other files can add to it whatever
// order the files are initialised in.
std::vector<CommandInfo>& table() {
  static std::vector<CommandInfo> commands;
  return commands;
}

}  // namespace

CliContext::CliContext(GlobalOptions options, std::vector<std::string> args, std::ostream& out,
                       std::ostream& err)
    : options_(std::move(options)), args_(std::move(args)), out_(out), err_(err) {}

int CliContext::usage(const std::string& message) {
  err_ << "batchline-cli: " << message << "\n";
  return kExitUsage;
}

int CliContext::fail(const std::string& message) {
  err_ << "batchline-cli: " << (devicePath_.empty() ? "" : devicePath_ + ": ") << message << "\n";
  return kExitFailed;
}

CommandRegistrar::CommandRegistrar(CommandInfo info) { table().push_back(std::move(info)); }

const std::vector<CommandInfo>& commands() { return table(); }

}  // namespace cli
