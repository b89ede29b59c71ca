// The 49 parameters of the configuration page in page order, and the version
// rule that sizes the two long USB strings for a firmware version.
#pragma once

#include <cstdint>

#include "bridge/pg_key_def.h"

// Tags the program refers to by name.
constexpr int32_t kPgTagU2Phy = 1;
constexpr int32_t kPgTagVid = 3;
constexpr int32_t kPgTagPid = 4;
constexpr int32_t kPgTagProduct = 5;
constexpr int32_t kPgTagManufacture = 6;
constexpr int32_t kPgTagSerial = 7;
constexpr int32_t kPgTagScsiVendor = 12;
constexpr int32_t kPgTagScsiProduct = 13;
constexpr int32_t kPgTagDiskIpsThres = 21;
constexpr int32_t kPgTagCustomizedLed = 25;
constexpr int32_t kPgTagCdromCfg = 42;
constexpr int32_t kPgTagBcdDevice = 48;

// Sizes of a USB string that the version rule switches between.
constexpr uint32_t kPgLongUsbString = 62;
constexpr uint32_t kPgShortUsbString = 30;

// The table as a new book starts with it (both long strings at 62 bytes).
const PGKeyTable& pgKeyTable();

// The row with `tag`, or nullptr when the tag is not a parameter.
const PGKeyDef* findPgKey(const PGKeyTable& table, int32_t tag);

// Sizes SERIAL and PRODUCT for a firmware version: SERIAL keeps 62 bytes only
// from major != 0, minor >= 28 and patch >= 11 on, PRODUCT from major != 0 and
// minor >= 20; otherwise they drop to 30.
void applyPgVersionRule(PGKeyTable& table, uint32_t major, uint32_t minor, uint32_t patch);
