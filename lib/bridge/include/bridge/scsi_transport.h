// The one routine through which every SCSI command reaches a bridge, and
// the adapter and INQUIRY queries around it.
#pragma once

#include <cstdint>
#include <map>

#include "bridge/dhandle.h"

// Byte 0: CDB length (6 to 16); bytes 1-16: the CDB.
struct CdbBlock {
  uint8_t bytes[17] = {};
  uint8_t& length() { return bytes[0]; }
  uint8_t* cdb() { return bytes + 1; }
  const uint8_t* cdb() const { return bytes + 1; }
};

// Data direction codes.
constexpr uint8_t SCSI_IOCTL_DATA_OUT = 0;
constexpr uint8_t SCSI_IOCTL_DATA_IN = 1;
constexpr uint8_t SCSI_IOCTL_DATA_UNSPECIFIED = 2;

constexpr uint32_t kSenseBytes = 32;

// Sends one command with an optional data phase. Returns 0 on success; an
// OS error code when the driver call failed (31, and 1117 for writes below
// 8 bytes, are retried once); the SCSI status byte (2, 8, 0x18, ...) when
// the device answered with a status other than GOOD; -1 when the adapter
// cannot be driven this way. With ignoreStatus the result is always 0, yet
// the data read and the sense are still copied back. Data sent to the
// device is only read, never written back. `sense` (32 bytes) may be null.
[[nodiscard]] int32_t scsi_pass_through(dHandle& device, const CdbBlock& cdb, void* data,
                                        uint32_t length, uint8_t direction, uint32_t timeout,
                                        uint8_t ignoreStatus, uint8_t* sense);
[[nodiscard]] int32_t scsi_pass_through(dHandle& device, uint8_t direction, const CdbBlock& cdb,
                                        void* data, uint32_t length, uint32_t timeout,
                                        uint8_t ignoreStatus, uint8_t* sense);

// Adapter alignment (bytes) and SRB type, queried once per handle.
[[nodiscard]] int32_t QueryPropertyForDevice(dHandle& device, uint32_t* alignment, uint8_t* srbType);

// The longest data transfer the host adapter takes, in bytes (0: no limit
// known), queried with the alignment.
[[nodiscard]] int32_t QueryMaxTransferLength(dHandle& device, uint32_t* length);

// Standard INQUIRY into `buffer` (36 bytes).
[[nodiscard]] int32_t InquiryProperty(dHandle& device, uint8_t* buffer, uint32_t timeout);

// SCSI status byte -> text; key -1 holds the text for unlisted statuses.
const std::map<int, const char*>& scsi_status_text();
const char* scsiStatusText(int status);
