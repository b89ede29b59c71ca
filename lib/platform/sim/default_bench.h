// The bench the simulated host builds without a bench file: four bridges of
// mixed models, revisions, flash parts and buffer sizes.
// scripts/benches/default.json describes the same bench.
#pragma once

#include <vector>

#include "sim/bridge_config.h"

namespace platform {

std::vector<sim::BridgeConfig> defaultBench();

}  // namespace platform
