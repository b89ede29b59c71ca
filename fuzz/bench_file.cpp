// The bench file (JSON describing the simulated bridges) on arbitrary
// bytes: refused with one line naming the file, or accepted and then (when
// its flash is small) a bench the simulated host builds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_file.h"
#include "platform/sim_host.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzScratch() + "/bench.json";
  writeFuzzFile(path, data, size);
  platform::BenchDescription bench;
  std::string error;
  if (!platform::readBenchFile(path, &bench, &error)) {
    if (error.empty() || error.find('\n') != std::string::npos || error.find(path) == std::string::npos)
      std::abort();
    return 0;
  }
  // Building a bench fills every flash with erased bytes: only small ones
  // are built here (the reader bounds the total).
  uint64_t flash = 0;
  for (const sim::BridgeConfig& bridge : bench.bridges) flash += bridge.flashSize;
  if (flash > (4u << 20)) return 0;
  platform::SimHostOptions options;
  options.benchFile = path;
  if (!platform::createSimHost(options, &error)) {
    // Read, but no bench: the reader let through what the host cannot build.
    std::fprintf(stderr, "accepted but not built: %s\n", error.c_str());
    std::abort();
  }
  return 0;
}
