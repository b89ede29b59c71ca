// Reading a small text file whole (settings, rules, /proc entries), and
// replacing one the station owns.
#pragma once

#include <string>

namespace station {

// False when the file cannot be read; *text then stays empty.
bool readTextFile(const std::string& path, std::string* text);

// Replaces `path` atomically by `text` (its folder made when missing),
// readable by every account (mode 0644). False with *error naming the file.
bool writeTextFile(const std::string& path, const std::string& text, std::string* error);

}  // namespace station
