// Logical unit 0: the simulated bridge itself with the drive behind it.
#pragma once

#include "scsi_unit.h"
#include "sim/bridge.h"

namespace gadget {

class BridgeUnit : public ScsiUnit {
 public:
  explicit BridgeUnit(sim::Bridge& bridge) : bridge_(bridge) {}
  uint32_t blockSize() const override { return 512; }
  sim::Reply execute(const uint8_t* cdb, uint32_t cdbLength, sim::Direction direction,
                     uint8_t* data, uint32_t length) override {
    return bridge_.execute(cdb, cdbLength, direction, data, length);
  }

 private:
  sim::Bridge& bridge_;
};

}  // namespace gadget
