// The bench file: a JSON description of the simulated bridges (format in
// docs/bench.md).
#pragma once

#include <string>
#include <vector>

#include "platform/sim_usb_layout.h"
#include "sim/bridge_config.h"

namespace platform {

// What a bench file describes.
struct BenchDescription {
  std::vector<sim::BridgeConfig> bridges;
  SimUsbLayout usb;  // empty: the bridges sit on one root hub
  sim::TimingModel timing;  // given to every bridge and plain disk
};

// False with *error, one line naming the file and the key or position,
// when the file is missing or malformed; nothing is returned then.
[[nodiscard]] bool readBenchFile(const std::string& path, BenchDescription* bench, std::string* error);

}  // namespace platform
