// One logical unit of the gadget: a SCSI target that answers commands the
// way the simulator does (status and sense in the reply).
#pragma once

#include <cstdint>

#include "sim/scsi.h"

namespace gadget {

class ScsiUnit {
 public:
  virtual ~ScsiUnit() = default;
  virtual uint32_t blockSize() const = 0;
  virtual sim::Reply execute(const uint8_t* cdb, uint32_t cdbLength, sim::Direction direction,
                             uint8_t* data, uint32_t length) = 0;
};

}  // namespace gadget
