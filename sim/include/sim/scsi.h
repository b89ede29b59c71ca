// The simulator's own SCSI vocabulary: what a request carries in and what
// the simulated device answers. Nothing here knows about any host OS.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

enum class Direction : uint8_t { Out = 0, In = 1, None = 2 };

constexpr uint8_t kStatusGood = 0x00;
constexpr uint8_t kStatusCheckCondition = 0x02;
constexpr uint8_t kStatusBusy = 0x08;

// Fixed-format sense data (response code 0x70), 32 bytes.
using Sense = std::array<uint8_t, 32>;

struct Reply {
  // Non-zero: the request failed in the "driver" before or while reaching
  // the device (only ever by fault injection); the code is passed through
  // unchanged by the host backend. status and sense are then meaningless.
  int32_t transportError = 0;
  uint8_t status = kStatusGood;
  Sense sense{};
  // Bytes of a data-in phase the device did not send (it ended the phase
  // early); the host reports how many arrived.
  uint32_t residue = 0;
};

// Fills fixed-format sense data with a key, ASC and ASCQ.
Sense makeSense(uint8_t key, uint8_t asc, uint8_t ascq);

constexpr uint8_t kSenseIllegalRequest = 0x05;
constexpr uint8_t kAscInvalidCommandOpcode = 0x20;
constexpr uint8_t kAscInvalidFieldInCdb = 0x24;
constexpr uint8_t kSenseDataProtect = 0x07;
constexpr uint8_t kAscWriteProtected = 0x27;

}  // namespace sim
