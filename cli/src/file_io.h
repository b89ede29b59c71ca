// Whole-file reads and writes for the CLI, with one-line errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Nothing the CLI reads as a whole is larger: device addresses are 32-bit
// and flash parts far smaller.
constexpr uint64_t kMaxWholeFileBytes = uint64_t{1} << 30;

// False and *error ("cannot read FILE: reason") when the file cannot be
// read, or ("FILE is larger than N bytes") when it holds more than
// `maxBytes`; then *data holds only its first maxBytes + 1 bytes, so an
// endless file such as /dev/zero ends the read too.
bool readWholeFile(const std::string& path, std::vector<uint8_t>* data, std::string* error,
                   uint64_t maxBytes = kMaxWholeFileBytes);
// Replaces `path` atomically (temporary file in the same folder, then rename).
bool writeWholeFile(const std::string& path, const uint8_t* data, size_t length, std::string* error);

}  // namespace cli
