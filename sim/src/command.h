// One request as the firmware sees it: the CDB split into its fields, the
// data phase, and the replies a handler gives.
#pragma once

#include <cstdint>

#include "sim/scsi.h"

namespace sim {

struct Command {
  const uint8_t* cdb = nullptr;
  uint32_t cdbLength = 0;
  uint8_t opcode = 0;
  // Vendor commands only (zero otherwise).
  uint8_t code = 0;            // CDB byte 4
  uint8_t subCommand = 0;      // CDB byte 5
  uint32_t param = 0;          // CDB bytes 8-11
  uint32_t cdbTransferLength = 0;  // CDB bytes 12-15
  Direction direction = Direction::None;
  uint8_t* data = nullptr;
  uint32_t length = 0;
  uint8_t unit = 0;  // logical unit: 0 the disk, kCdRomUnit the CD-ROM drive

  bool isVendor() const;
};

// Splits a CDB into a Command (vendor fields only for vendor opcodes).
Command parseCommand(const uint8_t* cdb, uint32_t cdbLength, Direction direction, uint8_t* data,
                     uint32_t length);

Reply goodReply();
// CHECK CONDITION, ILLEGAL REQUEST with the given additional sense code.
Reply illegalRequest(uint8_t asc);
inline Reply invalidOpcode() { return illegalRequest(kAscInvalidCommandOpcode); }
inline Reply invalidField() { return illegalRequest(kAscInvalidFieldInCdb); }

}  // namespace sim
