// The Opal drive behind a simulated bridge, as the bridge firmware's
// numbered Opal functions see it: discovery, identify, properties and MSID
// answers; ownership, Locking SP activation, range set-up, MBR enable, the
// shadow MBR table written in chunks, MBRDone, both reverts and authority
// lock-out. The shadow table is written in contiguous chunks from offset 0,
// and MBRDone is set only after a chunk marked last. A method failure comes back as CHECK CONDITION with sense key
// 0x09, byte 12 non-zero and the TCG method status in byte 13.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/opal_drive_config.h"
#include "sim/scsi.h"

namespace sim {

// What the drive remembers; persisted with the bridge.
struct OpalDriveState {
  bool owned = false;
  std::string sidPin;     // the MSID until ownership is taken with another password
  std::string admin1Pin;  // Locking SP Admin1, set on activation
  bool lockingActive = false;
  bool rangeSetUp = false;
  bool mbrEnabled = false;
  bool mbrDone = false;
  bool locked = false;
  uint32_t sidTries = 0;  // failed authentications since the last success or power cycle
  uint32_t admin1Tries = 0;
  bool lastChunkSeen = false;  // the last MBR write carried the last-chunk mark
  // Where the next chunk of a shadow write in progress must start; 0 when
  // no write is in progress (a write always starts at offset 0).
  uint32_t nextChunkOffset = 0;
  std::vector<uint8_t> shadow;  // the written part of the MBR table; the rest reads 0
};

bool operator==(const OpalDriveState& a, const OpalDriveState& b);

class OpalDrive {
 public:
  explicit OpalDrive(const OpalDriveConfig& config);

  const OpalDriveConfig& config() const { return config_; }
  OpalDriveState& state() { return state_; }
  const OpalDriveState& state() const { return state_; }

  // One Opal function call: `function` from CDB byte 5, `data` and
  // `length` the data phase (filled for calls in, read for calls out).
  // `blockLength` is the length the MBR write must have (the bridge's
  // transfer size).
  Reply callIn(uint8_t function, uint8_t* data, uint32_t length);
  Reply callOut(uint8_t function, const uint8_t* data, uint32_t length, uint32_t blockLength);

  // Power loss: lock-out counters and MBRDone are cleared.
  void powerCycle();

  // Counts the changes to the shadow table, so its file is rewritten only
  // after one.
  uint64_t shadowVersion() const { return shadowVersion_; }

  // The state as "key value" lines (PINs in hex), and back. fromText
  // leaves the state untouched and sets *error on a malformed text.
  std::string stateText() const;
  bool loadStateText(const std::string& text, std::string* error);

 private:
  OpalDriveConfig config_;
  OpalDriveState state_;
  uint64_t shadowVersion_ = 0;
};

}  // namespace sim
