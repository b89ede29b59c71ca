// Mount points of the machine's own file systems: a disk holding one of
// them is never prepared or handed to the operators.
#pragma once

#include <string>

namespace platform::linuxbackend {

// "/", "/boot" and below, "/usr", "/var", "/home"; "[SWAP]" for swap space.
bool isSystemMountPoint(const std::string& point);

}  // namespace platform::linuxbackend
