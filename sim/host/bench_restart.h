// A restarting bridge leaves the bench and comes back after the delay its
// configuration gives, as a new device (possibly under a new disk number),
// running whatever its boot block now selects.
#pragma once

#include <optional>

#include "bench_slot.h"

namespace platform {

// Takes the slot's bridge off the bench when its last command asked for a
// restart. Call with slot.mutex held.
void takeOffIfRestarting(BenchSlot& slot);

// Starts the clock of the bridges the bench file plugs in later: each is
// plugged in its plug_in_ms from now. Takes each slot's mutex in turn.
void startPlugInClock(Bench& bench);

// Plugs in the bridges whose time has come (in the order of their times,
// then bench order), brings back every bridge whose time away has passed, and announces the
// late CD-ROM units whose time has come. Takes each slot's mutex in turn;
// call without holding any.
void bringBackReturned(Bench& bench);

// When the next bridge that is away comes back or is plugged in, or the
// next late CD-ROM unit is announced; nothing when none will.
// Takes each slot's mutex in turn.
std::optional<std::chrono::steady_clock::time_point> nextReturn(const Bench& bench);

}  // namespace platform
