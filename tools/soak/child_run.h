// Runs batchline-cli in a child process of this one (forked, no exec: the
// CLI's code is linked in), so that a crash or a hang of a run is seen
// and counted instead of ending the campaign.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace soak {

struct ChildResult {
  bool exited = false;  // ended by itself (exit status in code)
  int code = -1;
  int signal = 0;       // ended by this signal (a crash, or our kill after the time-out)
  bool timedOut = false;
};

// Starts the CLI with `args` in `folder`, its output to out.txt and
// err.txt there; `name` prefixes those two names.
pid_t startCli(const std::vector<std::string>& args, const std::string& folder, const std::string& name);
// Waits for the child up to `seconds`, then kills it.
ChildResult waitChild(pid_t pid, double seconds);

}  // namespace soak
