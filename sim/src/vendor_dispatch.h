// Routes one parsed command to its handler, answering ILLEGAL REQUEST for
// what the firmware does not accept.
#pragma once

#include "bridge_state.h"
#include "command.h"

namespace sim {

Reply dispatch(BridgeState& state, const Command& command);

}  // namespace sim
