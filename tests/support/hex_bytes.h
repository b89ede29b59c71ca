// Byte strings written the way people read them in tests: "03 ab 12".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Two-digit hex numbers separated by spaces.
std::vector<uint8_t> hexBytes(const std::string& text);

// `count` copies of `byte`, for padding in expectations.
std::vector<uint8_t> repeated(uint8_t byte, size_t count);

// a followed by b.
std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b);

}  // namespace testsupport
