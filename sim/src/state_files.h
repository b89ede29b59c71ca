// The bridge's mutable state as files in one folder: flash.bin (the whole
// flash), param.bin (the 4 KiB parameter window) and registers.txt (one
// "0xADDRESS 0xVALUE" line per register that has a value), efuse.bin (the
// 256 eFuse bytes) and firmware.txt (the firmware running and its version);
// for a bridge with an Opal drive also opal.txt (the drive state) and
// mbr_shadow.bin (the written part of its shadow MBR table).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bridge_state.h"

namespace sim {

[[nodiscard]] bool saveStateFiles(const BridgeState& state, const std::string& dir,
                                  std::string* error);

// What the folder holds as last written by saveChangedStateFiles; not
// valid until its first save, which writes every file.
struct SavedStateFiles {
  bool valid = false;
  std::vector<uint8_t> param;
  std::string registers;
  std::vector<uint8_t> efuse;
  std::string firmware;
  std::string opal;
  uint64_t shadowVersion = 0;
};

// Writes only what changed since the last call: each changed file is
// replaced atomically, the flash pages written since are rewritten in
// place (as real flash keeps what was programmed before a power loss).
[[nodiscard]] bool saveChangedStateFiles(BridgeState& state, const std::string& dir,
                                         SavedStateFiles* saved, std::string* error);
// Missing files leave the state as it is; a file of the wrong size or a
// malformed register line is an error naming the file, and nothing is loaded.
[[nodiscard]] bool loadStateFiles(BridgeState& state, const std::string& dir, std::string* error);

}  // namespace sim
