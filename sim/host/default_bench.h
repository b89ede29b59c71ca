// The bench the simulated host builds without a bench file: four bridges of
// mixed models, revisions, flash parts and buffer sizes, behind a root hub
// and one external hub, with a keyboard beside them.
// scripts/benches/default.json describes the same bench.
#pragma once

#include <vector>

#include "platform/sim_usb_layout.h"
#include "sim/bridge_config.h"

namespace platform {

std::vector<sim::BridgeConfig> defaultBench();
SimUsbLayout defaultUsbLayout();

}  // namespace platform
