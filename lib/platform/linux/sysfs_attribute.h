// Reading sysfs attributes: small text files that may be missing,
// unreadable or malformed at any moment (a device can leave while we read).
// Every reader answers "nothing" instead of failing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::linuxbackend {

// The first line of `file` without trailing white space; nothing when the
// file cannot be read.
std::optional<std::string> readAttribute(const std::string& file);
// The attribute as a decimal number (digits only, at most nine).
std::optional<uint32_t> readDecimal(const std::string& file);
// The attribute as a hexadecimal number of at most eight digits ("09").
std::optional<uint32_t> readHex(const std::string& file);
// The last component of the symbolic link `link` ("driver", "subsystem");
// empty when there is no such link.
std::string linkName(const std::string& link);

}  // namespace platform::linuxbackend
