// Words for a status returned by the device library, for one-line errors.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

// "status 2 (Check condition.)", "status 1117 (The request could not ...)".
std::string describeStatus(int32_t status);
// The same for the result of a memory or configuration page write, whose
// 1 is mostly a failed segment (the log above says why) rather than the
// system's error 1.
std::string describeWriteStatus(int32_t status);

}  // namespace cli
