// The real Linux backend: SG_IO on SCSI generic nodes, sysfs, udev.
#pragma once

#include <memory>

#include "platform/host.h"

namespace platform {

std::unique_ptr<Host> createLinuxHost();

}  // namespace platform
