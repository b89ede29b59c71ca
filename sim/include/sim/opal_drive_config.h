// What a bench file says about the Opal drive behind a simulated bridge.
// The defaults describe no Opal drive; with `present` set and nothing else,
// the drive is in its delivered state: not owned, the MSID authenticates,
// Locking SP inactive, MBR shadowing off.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

struct OpalDriveConfig {
  bool present = false;  // false: the drive does not speak Opal

  // Facts the drive publishes.
  std::string msid = "SIMMSID0A1B2C3D4E5F60718293A4B5C";  // at most 32 bytes
  std::string model = "KX Opal SSD";   // identify block bytes 0-39
  std::string serial = "SIM00000001";  // bytes 40-59
  std::string firmware = "1.0";        // bytes 60-67
  uint32_t properties = 0x10000;       // first word of the properties answer
  uint32_t shadowSize = 128u << 20;    // MBR table size in bytes
  bool shadowSupported = true;
  // Failed authentications of one authority before it is locked out
  // (method status 18 until the next power cycle); 0: never.
  uint32_t tryLimit = 5;

  // Starting state.
  std::string ownerPassword;  // non-empty: owned, the SID PIN is this and no longer the MSID
  bool lockingActive = false;
  bool mbrEnabled = false;
  bool mbrDone = false;
  bool locked = false;  // the global range is locked

  // Garbage answers, for hosts that must not trust them.
  int msidLengthAnswer = -1;      // >= 0: the MSID answer carries this length byte
  bool garbageDiscovery = false;  // the discovery answer is all 0xFF
};

bool operator==(const OpalDriveConfig& a, const OpalDriveConfig& b);
inline bool operator!=(const OpalDriveConfig& a, const OpalDriveConfig& b) { return !(a == b); }

}  // namespace sim
