// Starts one system tool by absolute path with an argument vector (no
// shell ever sees an argument) and a minimal environment, and collects
// what it prints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ToolResult {
  int exitStatus = -1;  // -1 when it did not exit normally
  std::string output;   // standard output and standard error, interleaved
};

// 0 when the tool ran (whatever its exit status), kErrorFileNotFound when
// it is not there, kErrorTimeout when it was killed after `timeoutSeconds`.
[[nodiscard]] int32_t runSystemTool(const std::string& path, const std::vector<std::string>& args,
                                    int timeoutSeconds, ToolResult* result);

}  // namespace platform
