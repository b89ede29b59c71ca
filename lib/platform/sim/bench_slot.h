// One place on the simulated bench: a bridge, the lock that lets one
// command at a time reach it, and the disk it appears as.
#pragma once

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
};

using Bench = std::vector<std::unique_ptr<BenchSlot>>;

// The path DeviceIo::open takes for a disk number: \\.\PHYSICALDRIVE<n>.
std::string physicalDrivePath(uint32_t number);

}  // namespace platform
