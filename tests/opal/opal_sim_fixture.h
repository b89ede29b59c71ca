// A bench of one bridge with an Opal drive behind it, opened.
#pragma once

#include <string>

#include "recording_host.h"
#include "sim/bridge.h"
#include "sim/opal_drive.h"

inline sim::OpalDriveConfig deliveredOpalDrive() {
  sim::OpalDriveConfig drive;
  drive.present = true;
  drive.msid = "MSID-7F3A-SECRET-DEFAULT-PIN";
  drive.shadowSize = 8u << 20;
  drive.tryLimit = 3;
  return drive;
}

class OpalSimTest : public SimBridgeTest {
 protected:
  // `seed` drives the positions of injected read corruptions.
  void useOpalDrive(const sim::OpalDriveConfig& drive, uint32_t maxBufSize = 0x10000,
                    uint64_t seed = 1) {
    sim::BridgeConfig bridge;
    bridge.seed = seed;
    bridge.name = "opal";
    bridge.maxBufSize = maxBufSize;
    bridge.opal = drive;
    useBench({bridge});
  }
  sim::OpalDriveState& drive() { return bridge().opalDrive().state(); }
  // Opal function calls of `function` the bridge received.
  size_t opalCalls(uint8_t function) {
    size_t n = 0;
    for (const RecordedRequest& r : host().requests())
      n += r.cdb.size() > 5 && (r.cdb[4] == 0xA8 || r.cdb[4] == 0x27) && r.cdb[5] == function;
    return n;
  }
};
