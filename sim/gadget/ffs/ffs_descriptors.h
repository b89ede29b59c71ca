// What the gadget writes to its FunctionFS ep0 before it can be bound: one
// mass storage interface (SCSI transparent command set, bulk-only
// transport) with a bulk-in and a bulk-out endpoint, at full and high
// speed, and its interface string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gadget {

std::vector<uint8_t> functionFsDescriptors();
std::vector<uint8_t> functionFsStrings(const std::string& interfaceName);

}  // namespace gadget
