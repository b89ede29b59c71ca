// The bridge's mutable state as files in one folder: flash.bin (the whole
// flash), param.bin (the 4 KiB parameter window) and registers.txt (one
// "0xADDRESS 0xVALUE" line per register that has a value), efuse.bin (the
// 256 eFuse bytes) and firmware.txt (the firmware running and its version);
// for a bridge with an Opal drive also opal.txt (the drive state) and
// mbr_shadow.bin (the written part of its shadow MBR table).
#pragma once

#include <string>

#include "bridge_state.h"

namespace sim {

[[nodiscard]] bool saveStateFiles(const BridgeState& state, const std::string& dir,
                                  std::string* error);
// Missing files leave the state as it is; a file of the wrong size or a
// malformed register line is an error naming the file, and nothing is loaded.
[[nodiscard]] bool loadStateFiles(BridgeState& state, const std::string& dir, std::string* error);

}  // namespace sim
