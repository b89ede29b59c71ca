// A credential handed to the drive (in this system always the MSID): at
// most 32 bytes. It is never logged or printed.
#pragma once

#include <array>
#include <cstdint>

struct OpalPassword {
  uint8_t length = 0;
  std::array<uint8_t, 32> bytes{};
};
