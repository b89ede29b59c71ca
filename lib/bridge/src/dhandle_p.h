// State behind a dHandle.
#pragma once

#include <cstdint>

#include "platform/device_io.h"

class dHandle_p {
 public:
  platform::NativeHandle handle = platform::kInvalidHandle;
  uint8_t srb_type = 0;
  uint32_t alignment = 0;      // 0: adapter not yet queried
  uint32_t max_transfer = 0;   // bytes the adapter takes at once; 0: no limit known
  uint32_t misc_reg_base = 0;  // 0: not yet read
};
