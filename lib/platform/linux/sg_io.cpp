/*
 * Translates a pass-through request into an sg header, sends it with an ioctl and writes the
 * outcome back into the same request. sendSgIo has makeSgIoHeader check the request before it
 * clears status and sense, so a malformed request comes back unchanged. The header points into the
 * request and the data buffer, so both must stay in place until the ioctl returns.
 */
#include "sg_io.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "errno_map.h"
#include "platform/win_error.h"

namespace platform::linuxbackend {
namespace {

bool wellFormed(const ScsiPassThrough& spt, const void* data) {
  if (spt.cdbLength == 0 || spt.cdbLength > kMaxCdbLength) return false;
  if (spt.dataIn > kDataUnspecified) return false;
  // An unspecified direction needs no buffer, because transferDirection turns it into
  // SG_DXFER_NONE and the data pointer is then left null.
  return spt.dataTransferLength == 0 || spt.dataIn == kDataUnspecified || data != nullptr;
}

int transferDirection(const ScsiPassThrough& spt) {
  if (spt.dataTransferLength == 0) return SG_DXFER_NONE;
  switch (spt.dataIn) {
    case kDataOut:
      return SG_DXFER_TO_DEV;
    case kDataIn:
      return SG_DXFER_FROM_DEV;
    default:
      return SG_DXFER_NONE;
  }
}

unsigned int timeoutMilliseconds(uint32_t seconds) {
  constexpr uint64_t kMax = std::numeric_limits<unsigned int>::max();
  // Multiplied in 64 bits: 4294968 seconds are already too many milliseconds for 32 bits and get
  // clamped.
  const uint64_t ms = static_cast<uint64_t>(seconds) * 1000;
  return static_cast<unsigned int>(ms > kMax ? kMax : ms);
}

}  // namespace

bool makeSgIoHeader(ScsiPassThrough& spt, void* data, sg_io_hdr_t* hdr) {
  if (!wellFormed(spt, data)) return false;
  std::memset(hdr, 0, sizeof *hdr);
  hdr->interface_id = 'S';
  hdr->dxfer_direction = transferDirection(spt);
  if (hdr->dxfer_direction != SG_DXFER_NONE) {
    hdr->dxfer_len = spt.dataTransferLength;
    hdr->dxferp = data;
  }
  hdr->cmdp = spt.cdb;
  hdr->cmd_len = spt.cdbLength;
  hdr->sbp = spt.sense;
  hdr->mx_sb_len = kSenseLength;
  hdr->timeout = timeoutMilliseconds(spt.timeOutValue);
  return true;
}

int32_t sendSgIo(int fd, ScsiPassThrough& spt, void* data) {
  sg_io_hdr_t hdr;
  if (!makeSgIoHeader(spt, data, &hdr)) return kErrorInvalidParameter;
  // Nothing of an earlier request may look like this one's answer.
  spt.scsiStatus = 0;
  std::memset(spt.sense, 0, sizeof spt.sense);

  if (::ioctl(fd, SG_IO, &hdr) < 0) return errorFromErrno(errno, ErrnoSource::Request);
  // Stored even when the host or driver status below turns the result into an error.
  spt.scsiStatus = hdr.status;
  // The length now says how many bytes the device sent.
  if (hdr.dxfer_direction == SG_DXFER_FROM_DEV && hdr.resid > 0)
    spt.dataTransferLength -= std::min<uint32_t>(uint32_t(hdr.resid), spt.dataTransferLength);
  return errorFromSgStatus(hdr.host_status, hdr.driver_status);
}

}  // namespace platform::linuxbackend
