// Installs a simulated bench as the process's host for a benchmark, or
// marks the benchmark skipped with the reason the bench was refused.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "platform/host.h"
#include "platform/sim_host.h"

// The installed bench, or null after SkipWithError.
inline platform::SimHost* installBench(benchmark::State& state, const platform::SimHostOptions& options) {
  std::string error;
  auto host = platform::createSimHost(options, &error);
  if (!host) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  return static_cast<platform::SimHost*>(&platform::installHost(std::move(host)));
}
