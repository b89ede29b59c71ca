// One place on the simulated bench: a bridge, the lock that lets one
// command at a time reach it, and the disk it appears as.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/bridge.h"

namespace platform {

// Every bridge of the bench shows up as a disk for now.
constexpr uint32_t kDiskDeviceType = 7;

struct BenchSlot {
  BenchSlot(const sim::BridgeConfig& config, uint32_t number);

  sim::Bridge bridge;
  std::mutex mutex;
  uint32_t deviceNumber;
  std::string path;

  // A restarted bridge is away from the bench until `returnsAt` (for good
  // when its configuration says it never returns). Each return is a new
  // device: handles opened before it fail. Guarded by `mutex`.
  bool away = false;
  std::chrono::steady_clock::time_point returnsAt;
  uint32_t generation = 0;

  // The bridge's folder in the state folder (empty: no state folder) and
  // the first failure to write it. Guarded by `mutex`.
  std::string stateDir;
  std::string saveError;
  // Writes what the bridge changed to its folder, as it happens, so that a
  // host that is killed keeps it. Call with `mutex` held.
  void persist();
};

using Bench = std::vector<std::unique_ptr<BenchSlot>>;

// The path DeviceIo::open takes for a disk number: \\.\PHYSICALDRIVE<n>.
std::string physicalDrivePath(uint32_t number);

}  // namespace platform
