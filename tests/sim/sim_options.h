// Options of a simulated host with one choice made.
#pragma once

#include <string>

#include "platform/sim_host.h"

namespace simtest {

inline platform::SimHostOptions benchFileOptions(const std::string& file) {
  platform::SimHostOptions options;
  options.benchFile = file;
  return options;
}

inline platform::SimHostOptions stateDirOptions(const std::string& dir) {
  platform::SimHostOptions options;
  options.stateDir = dir;
  return options;
}

}  // namespace simtest
