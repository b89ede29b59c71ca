// Which firmware a bridge runs: its boot ROM, the normal image in flash or
// the golden (recovery) image in flash.
#pragma once

#include <cstdint>

enum BootMode : int32_t {
  BOOT_UNKNOWN = 0,
  BOOT_ROM = 1,
  BOOT_FLASH = 2,
  BOOT_GOLDEN = 3,
};

// "Unknown", "Rom", "Flash", "Golden"; null for a value without a name.
const char* bootModeName(int32_t mode);

// The bridge's raw answer to the boot mode command: 1 normal firmware,
// 2 golden firmware, anything else the boot ROM.
BootMode bootModeFromRaw(uint8_t raw);
