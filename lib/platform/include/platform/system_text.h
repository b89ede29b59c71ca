// System texts and the debugger channel of the OS layer.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The system's message text for an error code of win_error.h, ending in a
// line break. False (and kErrorMessageNotFound in *failure) for a code the
// system has no text for.
bool systemMessage(int32_t code, std::string* text, int32_t* failure);

// The debugger output channel. Linux has none: this does nothing there.
void debugOutput(const std::string& line);

}  // namespace platform
