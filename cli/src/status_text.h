// Words for a status returned by the device library, for one-line errors.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

// "status 2 (Check condition.)", "status 1117 (The request could not ...)".
std::string describeStatus(int32_t status);

}  // namespace cli
