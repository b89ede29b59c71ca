// How much data a command block means to move, as the device reads it from
// the CDB: the allocation or transfer length of the standard commands a
// host's drivers send, and the length field of the vendor commands.
// Commands not known here move nothing.
#pragma once

#include <cstdint>

#include "logical_units.h"

namespace gadget {

DataPhase expectedDataPhase(const uint8_t* cdb, uint32_t cdbLength, uint32_t blockSize);

}  // namespace gadget
