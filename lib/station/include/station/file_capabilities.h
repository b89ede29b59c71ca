// Whether a program file carries CAP_SYS_RAWIO (permitted and effective)
// in its file capabilities, read from the file's security.capability
// attribute as the kernel reads it at exec.
#pragma once

#include <string>

namespace station {

// True when it does; otherwise false and *why ("no file capabilities",
// "capabilities without cap_sys_rawio", "not effective", "missing").
bool hasRawIoCapability(const std::string& programFile, std::string* why);

}  // namespace station
