// The drive's takeover and MBR shadow state as an MBR write leaves it, read
// back twice so that no single damaged answer decides success, and the
// sentence that tells the operator where a failed write left the drive.
#pragma once

#include <string>

#include "bridge/dhandle.h"

class OpalSed_p;

struct MbrDriveState {
  bool read = false;  // two reads answered and agreed
  bool lockingActive = false;
  bool mbrEnabled = false;  // shadowing in effect
  bool mbrDone = false;
  bool msidAuthenticates = false;
};

MbrDriveState readMbrDriveState(OpalSed_p& opal, dHandle& device);

// What a finished MBR write must leave: taken over with the MSID, shadowing
// on and done.
bool isWrittenState(const MbrDriveState& state);

// Where a write that failed after the takeover began left the drive, and
// what puts it back.
std::string leftStateText(const MbrDriveState& state);
