// Where a station keeps its settings and rule, and where the checks read
// the machine's facts: all below one root folder, "/" on a station and a
// fixture tree in tests.
#pragma once

#include <string>
#include <utility>

#include "platform/linux_paths.h"

namespace station {

struct StationPaths {
  StationPaths(std::string rootFolder = {})  // NOLINT: a root folder is a station's paths
      : root(std::move(rootFolder)), machine(platform::linuxPathsBelow(root)) {}

  std::string root;               // empty: the machine's own
  platform::LinuxPaths machine;   // sysfs, device nodes, kernel tables: below the root

  // `absolute` ("/etc/...") below the root.
  std::string at(const std::string& absolute) const { return root + absolute; }
  std::string settingsFile() const { return at("/etc/batchline/station.conf"); }
  std::string udevRuleFile() const { return at("/etc/udev/rules.d/70-batchline.rules"); }
  std::string groupFile() const { return at("/etc/group"); }
  std::string passwdFile() const { return at("/etc/passwd"); }
  // The udev control program, where this system has it.
  std::string udevadm() const;
};

// The two programs that send vendor commands and need CAP_SYS_RAWIO.
constexpr const char* kWindowProgram = "/usr/bin/batchline";
constexpr const char* kCliProgram = "/usr/bin/batchline-cli";

}  // namespace station
