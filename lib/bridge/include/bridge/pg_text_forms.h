// Display forms of configuration page records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Every byte as two lowercase hex digits followed by a space: "02 10 aa ".
std::string pgHexText(const uint8_t* data, size_t length);

// "0x" and the number in lowercase hex, zero-padded to 2 * size digits.
std::string pgNumberText(uint64_t number, uint32_t size);
