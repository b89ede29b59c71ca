// Firmware update engine: reading and checking firmware images, verified
// flash programming by the image's regions, boot mode control and the
// firmware scratch register 14.
#pragma once

#include <cstdint>
#include <string>

#include "bridge/fw_signature.h"
#include "bridge/fw_version_record.h"
#include "bridge/spti_usb_p.h"

class SptiUpdate_p : public virtual SptiUsb_p {
 public:
  SptiUpdate_p();
  ~SptiUpdate_p() override;

  // Reads the first `count` bytes of `image` into `buffer`; with `checkCrc`
  // (needs count >= 2048) also verifies the CRC of the checked range, which
  // must lie wholly in the file. 0 or -1 (logged).
  [[nodiscard]] static int32_t get_fwsig_from_bin(const std::string& image, uint8_t* buffer,
                                                  uint32_t count, bool checkCrc);
  // The signature block of an image already in memory, into `sig`, with the
  // same CRC check and messages. 0 or -1 (logged).
  [[nodiscard]] static int32_t get_fwsig_from_bytes(const uint8_t* image, size_t size,
                                                    FwSignature* sig);
  // The 20-byte version record at offset 76. 0 or -1 (logged).
  [[nodiscard]] static int32_t get_fw_ver_from_bin(const std::string& image, FwVersionRecord* record);

  // Writes `length` bytes at `flashOffset` and reads them back, up to
  // `retries` times until they compare equal. 0; the status of a failed
  // transfer; or 1 when the read-back still differs after the last attempt.
  [[nodiscard]] int32_t update_write_ex(dHandle& device, uint32_t flashOffset, const uint8_t* data,
                                        uint32_t length, uint32_t maxBuf, uint32_t retries);
  // Reads `length` bytes at `flashOffset` and compares them with `data`:
  // true only when the read succeeded and every byte is equal. A failed
  // read is logged and counts as different, so the caller writes.
  [[nodiscard]] bool flash_holds(dHandle& device, uint32_t flashOffset, const uint8_t* data,
                                 uint32_t length);

  // Selects what the next restart boots: the block of `image` for
  // BOOT_FLASH and BOOT_GOLDEN (refused with -1, nothing written, when the
  // image's own target differs), the boot-ROM request otherwise.
  [[nodiscard]] int32_t change_boot_to(dHandle& device, int32_t target, const std::string& image);
  // Sets the force-USB2 flag, sends the restart command and closes the
  // device: the bridge leaves the bus and comes back as a new device.
  int32_t fw_restart(dHandle& device, uint8_t forceUsb2, uint8_t subCommand);
  // Fields of scratch register 14's lowest byte: 0 = bit 0, 1 = bits 1-2,
  // 3 = bits 3-5, 6 = bit 6; other fields change nothing.
  [[nodiscard]] int32_t write_risc_dummy14(dHandle& device, int field, uint8_t value);
  [[nodiscard]] int32_t set_dummy14_bit6(dHandle& device, uint8_t flag);
  // *flag = bit 0 (force USB2).
  [[nodiscard]] int32_t read_risc_dummy14(dHandle& device, uint8_t* flag);

  // The signature copy that maps image offsets onto flash.
  FwSignature fwsig;
};
