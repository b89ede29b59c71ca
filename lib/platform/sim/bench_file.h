// The bench file: a JSON description of the simulated bridges (format in
// docs/bench.md).
#pragma once

#include <string>
#include <vector>

#include "sim/bridge_config.h"

namespace platform {

// False with *error, one line naming the file and the key or position,
// when the file is missing or malformed; nothing is returned then.
[[nodiscard]] bool readBenchFile(const std::string& path, std::vector<sim::BridgeConfig>* bridges,
                   std::string* error);

}  // namespace platform
