// Numbers of the bridge firmware's Opal functions: function numbers, the
// lengths and fields of their parameter blocks, the flags byte of the
// discovery block, the MBR write block and how a TCG method status travels
// back in sense data. Shared by the device library and the simulated bridge.
#pragma once

#include <cstdint>

namespace protocol {
namespace opal {

// Function numbers (CDB byte 5 of commands 0xA8 and 0x27).
namespace fn {
constexpr uint8_t kTakeOwnership = 3;
constexpr uint8_t kActivateLockingSp = 4;
constexpr uint8_t kRevertTper = 7;
constexpr uint8_t kLockingRangeSetup = 8;
constexpr uint8_t kCheckPwd = 11;
constexpr uint8_t kSetMbrEnable = 12;
constexpr uint8_t kMbrDone = 15;
constexpr uint8_t kWriteMbr = 16;
constexpr uint8_t kRevertLockingSp = 17;
constexpr uint8_t kGetDiscovery0 = 19;
constexpr uint8_t kGetIdentify = 20;
constexpr uint8_t kGetProperties = 23;
constexpr uint8_t kGetMsid = 24;
}  // namespace fn

// Data lengths of the functions (the MBR write sends the bridge's max
// buffer size instead).
namespace len {
constexpr uint32_t kTakeOwnership = 36;
constexpr uint32_t kActivateLockingSp = 52;
constexpr uint32_t kRevertTper = 37;
constexpr uint32_t kLockingRangeSetup = 72;
constexpr uint32_t kCheckPwd = 52;
constexpr uint32_t kSetMbrEnable = 44;
constexpr uint32_t kMbrDone = 44;
constexpr uint32_t kRevertLockingSp = 37;
constexpr uint32_t kDiscovery = 72;
constexpr uint32_t kIdentify = 71;
constexpr uint32_t kProperties = 16;
constexpr uint32_t kMsid = 36;
}  // namespace len

constexpr uint32_t kMaxPassword = 32;

// Password block: byte 0 = 0, byte 1 = length, bytes 2-33 = password.
constexpr uint32_t kPwdLengthByte = 1;
constexpr uint32_t kPwdBytes = 2;
// Authentication block (range set-up, password check): byte 9 = length,
// bytes 10-41 = password.
constexpr uint32_t kAuthLengthByte = 9;
constexpr uint32_t kAuthBytes = 10;
// Option byte after the password block: the revert functions carry 1 for
// the Locking SP and 0 for the TPer, the MBR done function the MBRDone value.
constexpr uint32_t kOptionByte = 36;
constexpr uint32_t kActivateFlagByte = 40;

// Discovery block byte 2, as this system's firmware reports it.
constexpr uint32_t kDiscoveryFlagsByte = 2;
namespace flag {
constexpr uint8_t kLockingSupported = 0x01;
constexpr uint8_t kLockingEnabled = 0x02;      // Locking SP active
constexpr uint8_t kMbrNotSupported = 0x04;     // no shadow MBR: nothing to enable
constexpr uint8_t kLocked = 0x08;              // the global range is locked
constexpr uint8_t kMbrEnabled = 0x10;
constexpr uint8_t kMbrDone = 0x20;
}  // namespace flag

// MBR write block (function 16): the first max-buffer-size bytes of the
// host's write context.
namespace mbr {
constexpr uint32_t kFirstChunkByte = 36;
constexpr uint32_t kLastChunkByte = 37;
constexpr uint32_t kReserveByte = 38;
constexpr uint32_t kOffsetField = 40;
constexpr uint32_t kOffsetHighField = 44;  // always 0
constexpr uint32_t kLengthField = 48;
constexpr uint32_t kLengthHighField = 52;  // always 0
constexpr uint32_t kChunkArea = 56;
constexpr uint32_t kTrailerBytes = 8;  // left free behind the data when reserving
constexpr uint32_t kMaxBlock = 65536;

// Header bytes in front of the data when reserving: they grow with the
// encoded size of the offset.
constexpr uint32_t headerSize(uint32_t offset) {
  return offset < 64 ? 30 : offset < 256 ? 31 : offset < 4096 ? 32 : 34;
}
}  // namespace mbr

// A method status comes back as CHECK CONDITION with this sense key in
// byte 2, a non-zero byte 12 and the status in byte 13.
constexpr uint8_t kSenseKey = 0x09;
constexpr uint32_t kSenseMarkerByte = 12;
constexpr uint32_t kSenseStatusByte = 13;
constexpr uint8_t kSenseMarker = 0x80;  // what the firmware puts in byte 12

// TCG method statuses the firmware and the host act on.
namespace status {
constexpr uint8_t kNotAuthorized = 1;
constexpr uint8_t kInvalidParameter = 12;
constexpr uint8_t kAuthorityLockedOut = 18;
constexpr uint8_t kFail = 63;
}  // namespace status

// Device RAM slots for a password the firmware keeps (register writes).
constexpr uint32_t kPwdRamAddress = 0xBA002FD0;
constexpr uint32_t kPwdLenRamAddress = 0xBA002FF0;

}  // namespace opal
}  // namespace protocol
