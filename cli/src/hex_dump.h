// Hex dumps printed by the CLI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cli {

// Lines of 16 two-digit lower-case hex bytes separated by single spaces.
// With `withAddress`, each line begins with "XXXXXXXX: " (base + offset).
std::string hexDump(const uint8_t* data, size_t length, bool withAddress = false,
                    uint32_t base = 0);

// "0x" and eight upper-case hex digits.
std::string hex32(uint32_t value);

}  // namespace cli
