// Drawing a new track identifier for a bridge that has none: the first
// output of the minimal-standard generator seeded from the clock in 100 ns
// steps. Bridges recognised at the same moment on several threads would
// read the same tick, so every draw of this process takes a tick later
// than the one before: the generator maps distinct seeds to distinct
// identifiers, and no two draws give the same one.
#pragma once

#include <cstdint>

uint32_t newTrackId();
