// Whole-file reads and writes for the CLI, with one-line errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// False and *error ("cannot read FILE: reason") when the file cannot be read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>* data, std::string* error);
// Replaces `path` atomically (temporary file in the same folder, then rename).
bool writeWholeFile(const std::string& path, const uint8_t* data, size_t length, std::string* error);

}  // namespace cli
