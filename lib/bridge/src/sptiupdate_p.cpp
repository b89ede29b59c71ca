// Verified flash writes, boot changes, restart and scratch register 14.
#include "bridge/sptiupdate_p.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bridge/log.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"

using namespace protocol;

SptiUpdate_p::SptiUpdate_p() = default;
SptiUpdate_p::~SptiUpdate_p() = default;

// Writes, reads back and compares, up to retries times. Only a mismatch is tried again; a failed
// write or read ends the call with its status. A mismatch on the last attempt returns 1.
int32_t SptiUpdate_p::update_write_ex(dHandle& device, uint32_t flashOffset, const uint8_t* data,
                                      uint32_t length, uint32_t maxBuf, uint32_t retries) {
  // The OR acts as an addition only while the offset shares no bits with the window address.
  const uint32_t address = flashOffset | kFlashWindow;
  std::vector<uint8_t> readBack(std::max(maxBuf, length));
  // Starts as a mismatch, so that with 0 retries, when nothing is written, the call does not
  // report success.
  int32_t compare = 1;
  for (uint32_t attempt = 0; attempt < retries; ++attempt) {
    int32_t status = write_mem(device, address, data, length, maxBuf);
    if (status != 0) {
      BL_LOG(LOG_CRITICAL, "Write flash page error(%d)!", status);
      return status;
    }
    // Unlike the write, which is cut into segments, this read is one transfer of the full length;
    // callers must keep length within what one transfer can take.
    status = read_mem(device, address, readBack.data(), length);
    if (status != 0) {
      BL_LOG(LOG_CRITICAL, "Readback flash page error(%d)!", status);
      return status;
    }
    compare = std::memcmp(readBack.data(), data, length) == 0 ? 0 : 1;
    if (compare == 0) return 0;
    BL_LOG(LOG_CRITICAL, "Compare fail. Retry: %d, addr = 0x %08x", attempt, address);
  }
  return compare;
}

bool SptiUpdate_p::flash_holds(dHandle& device, uint32_t flashOffset, const uint8_t* data,
                               uint32_t length) {
  std::vector<uint8_t> current(length);
  const int32_t status = read_mem(device, flashOffset | kFlashWindow, current.data(), length);
  if (status != 0) {
    BL_LOG(LOG_WARNING, "Pre-read of flash 0x %08x, len = 0x %x failed (%d): writing the piece.",
           flashOffset, length, status);
    // An unreadable flash counts as different, so the caller writes the piece instead of skipping
    // it.
    return false;
  }
  return std::memcmp(current.data(), data, length) == 0;
}

// For flash and golden the block comes from the image file; any other target becomes a ROM
// request. This selects the image for the next restart but does not restart the bridge.
int32_t SptiUpdate_p::change_boot_to(dHandle& device, int32_t target, const std::string& image) {
  FwSignature block;
  if (target == BOOT_FLASH || target == BOOT_GOLDEN) {
    if (get_fwsig_from_bin(image, block.bytes.data(), fwimage::kSignatureSize, false) != 0) {
      BL_LOG(LOG_CRITICAL, "Get bin fwsig failed.");
      return -1;
    }
    // The file decides what it can boot: a golden image with target BOOT_FLASH returns -1 before
    // anything is written.
    if (fwsig_boot_target(block) != target) {
      BL_LOG(LOG_CRITICAL, "Target boot and bin boot mismatches.");
      return -1;
    }
  } else {
    // Only the marker matters; the rest is what the window holds.
    (void)read_mem(device, kParamWindow, block.bytes.data(), fwimage::kSignatureSize);
    // This marker makes write_fwsig write the ROM request register instead of the parameter
    // window.
    block.set_magic(fwimage::kMagicRomRequest);
  }
  return write_fwsig(device, block, fwimage::kSignatureSize);
}

// Stores the USB 2 choice first, as the bridge can't be reached through this handle once the
// restart is sent. If that fails, there is no restart and the handle stays open.
int32_t SptiUpdate_p::fw_restart(dHandle& device, uint8_t forceUsb2, uint8_t subCommand) {
  const int32_t flagStatus = write_risc_dummy14(device, 0, forceUsb2);
  if (flagStatus != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Force USB2 failed. %d", flagStatus);
    BL_LOG(LOG_CRITICAL, "%s", text);
    return flagStatus;
  }
  uint8_t command[8] = {cmd::kRestart, subCommand};
  uint8_t data = 0;  // not interpreted by the firmware
  const int32_t status = write_flash(device, command, 1, &data, cmd_timeout, nullptr);
  // Closed whether or not the restart command succeeded, so the caller must open the device again.
  device.close();
  return status;
}

// Changes one field and writes the register back whole, so the other bits of byte 0 and bytes 1 to
// 3 keep their values.
int32_t SptiUpdate_p::write_risc_dummy14(dHandle& device, int field, uint8_t value) {
  uint8_t bytes[4] = {};
  int32_t status = read_misc_reg(device, reg::kScratch14, bytes, 4);
  if (status != 0) {
    BL_LOG(LOG_CRITICAL, "read risc dummy14 failed");
    return status;
  }
  uint8_t r = bytes[0];
  // A field is named by its lowest bit, and the value is masked to the field's width. With r =
  // 0x41, field 3 and value 5, the mask leaves 0x41, 5 shifted by three is 0x28, and the result is
  // 0x69. An unknown field writes the register back unchanged.
  switch (field) {
    case 0: r = static_cast<uint8_t>((r & ~0x01) | (value & 0x01)); break;
    case 1: r = static_cast<uint8_t>((r & ~0x06) | ((value & 0x03) << 1)); break;
    case 3: r = static_cast<uint8_t>((r & ~0x38) | ((value & 0x07) << 3)); break;
    case 6: r = static_cast<uint8_t>((r & ~0x40) | ((value & 0x01) << 6)); break;
    default: break;
  }
  bytes[0] = r;
  status = write_misc_reg(device, reg::kScratch14, bytes, 4);
  if (status != 0) BL_LOG(LOG_CRITICAL, "write risc dummy14 failed");
  return status;
}

int32_t SptiUpdate_p::set_dummy14_bit6(dHandle& device, uint8_t flag) {
  return write_risc_dummy14(device, 6, flag);
}

// Returns bit 0 only, the bit fw_restart sets through field 0. On failure the flag is not written.
int32_t SptiUpdate_p::read_risc_dummy14(dHandle& device, uint8_t* flag) {
  uint8_t bytes[4] = {};
  const int32_t status = read_misc_reg(device, reg::kScratch14, bytes, 4);
  if (status != 0) {
    BL_LOG(LOG_CRITICAL, "read risc dummy14 failed");
    return status;
  }
  *flag = bytes[0] & 0x01;
  return 0;
}
