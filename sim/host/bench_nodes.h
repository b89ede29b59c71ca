// Names of what a bench slot shows the host, formed as Windows forms them:
// instance ids of its USB device, disk, CD-ROM and volume nodes, and the
// lower-case interface paths of its disk, CD-ROM and volume. They stay the
// same across restarts (the device keeps its serial); only the device
// numbers may change.
#pragma once

#include <string>

#include "bench_slot.h"

namespace platform {

std::string usbDeviceNodeId(const BenchSlot& slot);
std::string diskNodeId(const BenchSlot& slot);
std::string cdromNodeId(const BenchSlot& slot);
std::string volumeNodeId(const BenchSlot& slot);

std::string diskInterfacePath(const BenchSlot& slot);
std::string cdromInterfacePath(const BenchSlot& slot);
std::string volumeInterfacePath(const BenchSlot& slot);

// Windows compares paths without regard to case.
bool samePath(const std::string& a, const std::string& b);

}  // namespace platform
