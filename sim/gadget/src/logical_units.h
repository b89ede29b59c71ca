// What the bulk-only transport serves: numbered logical units that say how
// much data a command block means to move, and execute it.
#pragma once

#include <cstdint>

#include "bot_wrappers.h"
#include "sim/scsi.h"

namespace gadget {

// The device's side of a data phase: which way and how many bytes.
struct DataPhase {
  sim::Direction direction = sim::Direction::None;
  uint32_t length = 0;
};

class LogicalUnits {
 public:
  virtual ~LogicalUnits() = default;
  virtual uint8_t maxLun() const = 0;
  virtual DataPhase expected(uint8_t lun, const uint8_t* cdb, uint32_t cdbLength) const = 0;
  // Runs one command; `data` holds the expected phase's bytes (filled for
  // In). kCswPassed, kCswFailed (sense kept for REQUEST SENSE) or
  // kCswPhaseError when the command could not be carried at all.
  virtual CswStatus execute(uint8_t lun, const uint8_t* cdb, uint32_t cdbLength, uint8_t* data,
                            uint32_t length) = 0;
};

}  // namespace gadget
