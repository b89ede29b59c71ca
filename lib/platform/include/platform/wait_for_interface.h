// Waiting for a storage interface to be present, for a device that left
// the bus (a restarting bridge) and is expected back, possibly under
// another path. Polls StorageInterfaces::present(), so it works the same on
// every backend.
#pragma once

#include <chrono>
#include <functional>

#include "platform/storage_interfaces.h"

namespace platform {

using InterfaceMatcher = std::function<bool(const StorageInterface&)>;

// Calls `matches` on every present interface until one is accepted (true,
// and *found holds it) or `timeout` has passed (false). Checks at least
// once, then every `interval`.
[[nodiscard]] bool waitForInterface(const InterfaceMatcher& matches, std::chrono::milliseconds timeout,
                                    StorageInterface* found,
                                    std::chrono::milliseconds interval = std::chrono::milliseconds(50));

}  // namespace platform
