// Operation codes of the standard SCSI commands that a host's disk and
// CD-ROM drivers send, and the simulated firmware answers.
#pragma once

#include <cstdint>

namespace scsi {

constexpr uint8_t kOpTestUnitReady = 0x00;
constexpr uint8_t kOpRequestSense = 0x03;
constexpr uint8_t kOpInquiry = 0x12;
constexpr uint8_t kOpModeSense6 = 0x1A;
constexpr uint8_t kOpStartStopUnit = 0x1B;
constexpr uint8_t kOpPreventAllow = 0x1E;
constexpr uint8_t kOpReadCapacity10 = 0x25;
constexpr uint8_t kOpRead10 = 0x28;
constexpr uint8_t kOpWrite10 = 0x2A;
constexpr uint8_t kOpVerify10 = 0x2F;
constexpr uint8_t kOpSynchronizeCache10 = 0x35;
constexpr uint8_t kOpReadToc = 0x43;
constexpr uint8_t kOpModeSense10 = 0x5A;
constexpr uint8_t kOpRead16 = 0x88;
constexpr uint8_t kOpWrite16 = 0x8A;
constexpr uint8_t kOpServiceActionIn16 = 0x9E;
constexpr uint8_t kServiceReadCapacity16 = 0x10;

}  // namespace scsi
