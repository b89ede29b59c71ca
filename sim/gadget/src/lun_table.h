// The logical units behind one gadget, and the part of the firmware that
// bulk-only transport needs on top of a SCSI target: the sense data of a
// failed command is kept per unit until the host asks for it with REQUEST
// SENSE (there is no autosense on this transport), and a CBW for a unit
// that does not exist fails with LOGICAL UNIT NOT SUPPORTED.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "logical_units.h"
#include "scsi_unit.h"

namespace gadget {

class LunTable : public LogicalUnits {
 public:
  // Units are numbered in the order they are added, from 0.
  void add(std::unique_ptr<ScsiUnit> unit);

  uint8_t maxLun() const override;
  DataPhase expected(uint8_t lun, const uint8_t* cdb, uint32_t cdbLength) const override;
  CswStatus execute(uint8_t lun, const uint8_t* cdb, uint32_t cdbLength, uint8_t* data,
                    uint32_t length) override;

 private:
  struct Slot {
    std::unique_ptr<ScsiUnit> unit;
    std::optional<sim::Sense> sense;  // of the last failed command, until asked for
  };
  CswStatus requestSense(const sim::Sense& sense, uint8_t* data, uint32_t length);
  CswStatus missingUnit(const uint8_t* cdb, uint8_t* data, uint32_t length);

  std::vector<Slot> slots_;
};

}  // namespace gadget
