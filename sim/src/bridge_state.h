// Everything a simulated bridge remembers between commands.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/bridge_config.h"
#include "sim/drive_medium.h"
#include "sim/efuse.h"
#include "sim/firmware_boot.h"
#include "sim/opal_drive.h"
#include "sim/timing_model.h"

namespace sim {

struct BridgeState {
  explicit BridgeState(const BridgeConfig& config);

  BridgeConfig config;
  std::vector<uint8_t> flash;       // config.flashSize bytes, erased (0xFF) by default
  // 4 KiB flash pages the memory commands changed since the state was last
  // saved; they are written in place, as the flash itself would keep them.
  std::set<uint32_t> dirtyFlashPages;
  std::vector<uint8_t> paramWindow;  // the 4 KiB parameter window
  std::map<uint32_t, uint32_t> registers;  // address -> value; absent reads 0
  // Target of the next memory write (0x10); consumed by the write (0x11).
  std::optional<uint32_t> pendingWriteAddress;

  Efuse efuse;
  BootOutcome booted;         // the firmware running now and its version
  bool romRequested = false;  // the boot-ROM request arrived since the last start
  bool restartRequested = false;  // the restart command arrived; the host takes it
  // The write unlock read arrived since the last start: only then does the
  // firmware accept boot, flash and parameter window changes.
  bool writeUnlocked = false;
  uint8_t hwDma = 1;          // hardware DMA enable flag
  OpalDrive opal;             // the drive behind the bridge
  FlashWork flashWork;        // what the command running now did to the flash
  DriveMedium medium;         // that drive's blocks
};

// Base of the miscellaneous register block for a product revision.
uint32_t miscRegBaseFor(const std::string& productRevision);

}  // namespace sim
