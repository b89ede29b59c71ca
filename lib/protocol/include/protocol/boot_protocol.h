// What the bridge firmware understands about booting, restarting and its
// scratch and eFuse areas.
#pragma once

#include <cstdint>

namespace protocol::boot {

// Raw answers of the boot mode command.
constexpr uint8_t kRawBootRom = 0;
constexpr uint8_t kRawBootFlash = 1;
constexpr uint8_t kRawBootGolden = 2;

// The boot-ROM request: one byte 0x00 written with the boot-ROM register
// write command at this register.
constexpr uint32_t kRomRequestRegister = 0x2379;
constexpr uint8_t kRomRequestValue = 0x00;

// Bits of the lowest byte of firmware scratch register 14.
constexpr uint32_t kScratch14ForceUsb2 = 0x01;  // field 0: come back on USB 2.0
constexpr uint32_t kScratch14ForceDisk = 0x40;  // field 6

// Low three bits of the USB 3 link state register.
constexpr uint32_t kLinkStateHighSpeed = 0;   // USB 2.0
constexpr uint32_t kLinkStateSuperSpeed = 4;  // USB 3

// eFuse: byte offsets; unprogrammed bytes read 0xFF.
constexpr uint32_t kEfuseSize = 0x100;
constexpr uint32_t kEfuseIcId = 0xFC;  // 4 bytes, little-endian
constexpr uint32_t kEfuseUserUuid = 0x80;  // 16 bytes
constexpr uint8_t kEfuseBlank = 0xFF;

}  // namespace protocol::boot
