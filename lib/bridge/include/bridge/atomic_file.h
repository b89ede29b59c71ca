// Replacing a file so that a crash never leaves half of it: the new content
// goes to a temporary file in the same folder, which is then renamed over
// the old one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// False with a one-line *error naming the file when anything fails; the
// old file is then untouched.
[[nodiscard]] bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                                       std::string* error);
