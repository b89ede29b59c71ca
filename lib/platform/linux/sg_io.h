// One SCSI pass-through request through the SG_IO ioctl of a SCSI generic
// node (sg version 3 header).
#pragma once

#include <scsi/sg.h>

#include <cstdint>

#include "platform/pass_through.h"

namespace platform::linuxbackend {

// Fills `hdr` for the request in `spt` with its data at `data`. The sense
// goes straight into spt.sense. False for a malformed request (CDB length,
// direction code, data without a buffer).
[[nodiscard]] bool makeSgIoHeader(ScsiPassThrough& spt, void* data, sg_io_hdr_t* hdr);

// Sends the request in `spt` with its data at `data` (may be null when the
// length is 0) on descriptor `fd`. Returns 0 when the request reached the
// device and completed, with its SCSI status in spt.scsiStatus and its sense
// in spt.sense; otherwise a code of win_error.h, never one that reads like a
// SCSI status byte. kErrorInvalidParameter for a malformed request, which is
// then not sent.
[[nodiscard]] int32_t sendSgIo(int fd, ScsiPassThrough& spt, void* data);

}  // namespace platform::linuxbackend
