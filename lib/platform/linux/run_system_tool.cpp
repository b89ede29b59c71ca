/*
 * Runs a tool through runTool with no input and copies its exit status and output to the caller,
 * whatever status is returned.
 */
#include "platform/run_tool.h"

#include "tool_runner.h"

namespace platform {

int32_t runSystemTool(const std::string& path, const std::vector<std::string>& args, int timeoutSeconds,
                      ToolResult* result) {
  linuxbackend::ToolRun run;
  const int32_t status = linuxbackend::runTool(path, args, "", timeoutSeconds, &run);
  result->exitStatus = run.exitStatus;
  result->output = run.output;
  return status;
}

}  // namespace platform
