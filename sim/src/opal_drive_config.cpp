/*
 * Compares two drive configurations or two drive states field by field, so equality is by value
 * and the comparison ends at the first field that differs.
 */
#include "sim/opal_drive.h"
#include "sim/opal_drive_config.h"

namespace sim {

// A new configuration field counts towards equality only once it is added to this chain.
bool operator==(const OpalDriveConfig& a, const OpalDriveConfig& b) {
  return a.present == b.present && a.msid == b.msid && a.model == b.model &&
         a.serial == b.serial && a.firmware == b.firmware && a.properties == b.properties &&
         a.shadowSize == b.shadowSize && a.shadowSupported == b.shadowSupported &&
         a.tryLimit == b.tryLimit && a.ownerPassword == b.ownerPassword &&
         a.lockingActive == b.lockingActive && a.mbrEnabled == b.mbrEnabled &&
         a.mbrDone == b.mbrDone && a.locked == b.locked &&
         a.msidLengthAnswer == b.msidLengthAnswer && a.garbageDiscovery == b.garbageDiscovery;
}

bool operator==(const OpalDriveState& a, const OpalDriveState& b) {
  // The shadow table may be large, so it comes last: a differing flag or counter settles the
  // result first.
  return a.owned == b.owned && a.sidPin == b.sidPin && a.admin1Pin == b.admin1Pin &&
         a.lockingActive == b.lockingActive && a.rangeSetUp == b.rangeSetUp &&
         a.mbrEnabled == b.mbrEnabled && a.mbrDone == b.mbrDone && a.locked == b.locked &&
         a.sidTries == b.sidTries && a.admin1Tries == b.admin1Tries &&
         a.lastChunkSeen == b.lastChunkSeen && a.nextChunkOffset == b.nextChunkOffset &&
         a.shadow == b.shadow;
}

}  // namespace sim
