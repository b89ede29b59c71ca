/*
 * Turns the raw boot byte into a mode and modes into display names; an unlisted mode's name is
 * null.
 */
#include "bridge/boot_mode.h"

const char* bootModeName(int32_t mode) {
  switch (mode) {
    case BOOT_UNKNOWN: return "Unknown";
    case BOOT_ROM: return "Rom";
    case BOOT_FLASH: return "Flash";
    case BOOT_GOLDEN: return "Golden";
    default: return nullptr;
  }
}

BootMode bootModeFromRaw(uint8_t raw) {
  if (raw == 1) return BOOT_FLASH;
  if (raw == 2) return BOOT_GOLDEN;
  return BOOT_ROM;
}
