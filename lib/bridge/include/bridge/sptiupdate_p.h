// Firmware update engine: reading and checking firmware images, verified
// flash programming by the image's regions, and boot mode control.
#pragma once

#include <cstdint>
#include <string>

#include "bridge/fw_signature.h"
#include "bridge/fw_version_record.h"

class SptiUpdate_p {
 public:
  SptiUpdate_p();
  virtual ~SptiUpdate_p();

  // Reads the first `count` bytes of `image` into `buffer`; with `checkCrc`
  // (needs count >= 2048) also verifies the CRC of the checked range.
  // 0 or -1 (logged).
  [[nodiscard]] static int32_t get_fwsig_from_bin(const std::string& image, uint8_t* buffer,
                                                  uint32_t count, bool checkCrc);
  // The 20-byte version record at offset 76. 0 or -1 (logged).
  [[nodiscard]] static int32_t get_fw_ver_from_bin(const std::string& image, FwVersionRecord* record);

  // The signature copy that maps image offsets onto flash.
  FwSignature fwsig;
};
