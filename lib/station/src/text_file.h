// Reading a small text file whole (settings, rules, /proc entries).
#pragma once

#include <string>

namespace station {

// False when the file cannot be read; *text then stays empty.
bool readTextFile(const std::string& path, std::string* text);

}  // namespace station
