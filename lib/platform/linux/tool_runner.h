// Starts one external tool by absolute path with an argument vector and a
// minimal environment, feeds it `input` and collects what it prints. No
// shell ever sees any of the arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::linuxbackend {

struct ToolRun {
  int exitStatus = -1;  // the tool's exit status; -1 when it did not exit normally
  std::string output;   // standard output and standard error, interleaved
};

// Runs `path` with `args` (argv[1..]); waits at most `timeoutSeconds`, then
// kills it. 0 when the tool ran (whatever its exit status), or an error
// code when it could not be started (kErrorFileNotFound for a tool that is
// not there) or was killed for taking too long (kErrorTimeout).
[[nodiscard]] int32_t runTool(const std::string& path, const std::vector<std::string>& args,
                              const std::string& input, int timeoutSeconds, ToolRun* run);

}  // namespace platform::linuxbackend
