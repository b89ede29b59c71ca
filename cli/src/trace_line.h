// One line per pass-through request for --trace.
#pragma once

#include <string>

#include "platform/host.h"

namespace cli {

// "VND E2 cmd=A2 sub=00 param=0xB37000C8 len=4 in buffered status=0" for a
// vendor command, "SCSI 12 len=36 in buffered status=0" for any other,
// then " device=PATH" (the path the request's handle was opened under, "?"
// when unknown) and, for a request an update worker sent, " worker=PATH"
// (the device that worker was running, by the path it had when the worker
// started on it).
std::string traceLine(const platform::PassThroughEvent& event);

}  // namespace cli
