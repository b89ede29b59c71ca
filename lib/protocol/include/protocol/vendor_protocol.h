// Numbers of the bridge firmware's vendor command interface: opcodes, command
// codes, the device memory map and register offsets. Both the device library
// and the simulated bridge include this file, so a number lives in one place.
#pragma once

#include <cstdint>

namespace protocol {

// CDB byte 0 of a vendor command.
constexpr uint8_t kOpRead = 0xE2;   // data from the device
constexpr uint8_t kOpWrite = 0xE3;  // data to the device

// CDB layout of a vendor command (16 bytes, little-endian fields).
constexpr int kCdbLength = 16;
constexpr int kCdbCommandByte = 4;
constexpr int kCdbSubCommandByte = 5;
constexpr int kCdbParamOffset = 8;
constexpr int kCdbLengthOffset = 12;

// Command codes (CDB byte 4).
namespace cmd {
constexpr uint8_t kRegRead = 0xA2;
constexpr uint8_t kRegWrite = 0x23;
constexpr uint8_t kMemRead = 0x92;
constexpr uint8_t kMemWriteAddr = 0x10;
constexpr uint8_t kMemWriteData = 0x11;
constexpr uint8_t kMaxBufSize = 0xCA;
constexpr uint8_t kDebugVars = 0xB5;
constexpr uint8_t kFlashId = 0xC2;
constexpr uint8_t kFwVersion = 0xA5;
constexpr uint8_t kBootMode = 0xA6;
constexpr uint8_t kHwDmaRead = 0xCB;
constexpr uint8_t kHwDmaWrite = 0x4B;
constexpr uint8_t kEfuseRead = 0x96;
constexpr uint8_t kEfuseWrite = 0x17;
constexpr uint8_t kIcId = 0xC3;
constexpr uint8_t kRomRegWrite = 0x01;
constexpr uint8_t kRestart = 0x30;
constexpr uint8_t kOpalIn = 0xA8;
constexpr uint8_t kOpalOut = 0x27;
}  // namespace cmd

// Selector of the max-buffer query (CDB param).
constexpr uint32_t kMaxBufSelector = 2;
constexpr uint32_t kDebugVarsLength = 116;
constexpr uint32_t kFwVersionLength = 20;

// Device memory map.
constexpr uint32_t kMiscRegBaseOld = 0xB3500000;  // product revisions "1.00", "2.00"
constexpr uint32_t kMiscRegBaseNew = 0xB3700000;  // every other revision
constexpr uint32_t kUsb3LinkStateReg = 0xB300C70C;
constexpr uint32_t kParamWindow = 0xAC004000;
constexpr uint32_t kParamWindowSize = 4096;
constexpr uint32_t kConfPageOffset = 2048;  // inside the parameter window
constexpr uint32_t kConfPageSize = 2048;
constexpr uint32_t kFlashWindow = 0x20000000;
constexpr uint32_t kPageSize = 4096;

// Offsets inside the miscellaneous register block.
namespace reg {
constexpr uint32_t kPackageStrap = 0x10;
constexpr uint32_t kInternalId = 0xC4;
constexpr uint32_t kHardwareId = 0xC8;
constexpr uint32_t kTrackId = 0xD8;
constexpr uint32_t kScratch14 = 0xF8;
}  // namespace reg

// Firmware write unlock: before boot and flash changes the host reads one
// fixed block of firmware memory; which block depends on the raw boot mode.
// These pairs are ours, agreed with the simulated bridge: real firmware may
// expect other values (see docs/firmware-interface.md).
struct MemBlock {
  uint32_t address;
  uint32_t length;
};
// Raw boot mode 1 is the normal firmware in flash (the boot mode command
// answers 1 normal, 2 golden, anything else boot ROM).
constexpr uint8_t kUnlockRawBootModeFlash = 1;
constexpr MemBlock kUnlockBlockFlash{0xAC00F000, 16};
constexpr MemBlock kUnlockBlockRomOrGolden{0xAC00F800, 16};

}  // namespace protocol
