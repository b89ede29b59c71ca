/*
 * Turns Linux failure numbers into Windows error codes by searching small constant tables. An
 * errno from open() goes through the open-only table first and then the general one, while an
 * errno from a request goes straight to the general one. For an SG_IO result the host status is
 * judged before the driver status. A failure without a row becomes kErrorGenFailure, so it can't
 * pass for success.
 */
#include "errno_map.h"

#include <cerrno>

#include "platform/win_error.h"

namespace platform::linuxbackend {
namespace {

// The first matching row wins, so a second row for the same number would have no effect.
int32_t lookup(const std::vector<NativeToWin>& table, int native, int32_t fallback) {
  for (const NativeToWin& entry : table) {
    if (entry.native == native) return entry.code;
  }
  return fallback;
}

}  // namespace

const std::vector<NativeToWin>& errnoTable() {
  static const std::vector<NativeToWin> table{
      {EBADF, kErrorInvalidHandle},
      {ENODEV, kErrorDeviceNotConnected},
      {ENXIO, kErrorDeviceNotConnected},
      {EIO, kErrorIoDevice},
      {ENOMEM, kErrorOutOfMemory},
      {EINVAL, kErrorInvalidParameter},
      // SG_IO refuses commands outside its safe list (vendor commands)
      // with EPERM unless the process has CAP_SYS_RAWIO.
      {EPERM, kErrorPrivilegeNotHeld},
      {EACCES, kErrorAccessDenied},
      {ENOTTY, kErrorInvalidFunction},  // not a SCSI generic device
      {EBUSY, kErrorBusy},
      {ETIMEDOUT, kErrorSemTimeout},
  };
  return table;
}

const std::vector<NativeToWin>& openErrnoTable() {
  static const std::vector<NativeToWin> table{
      {ENOENT, kErrorFileNotFound},
      {ENOTDIR, kErrorPathNotFound},   // a part of the path is not a folder
      {EISDIR, kErrorAccessDenied},    // a folder is no device, as on Windows
      {EPERM, kErrorAccessDenied},
  };
  return table;
}

const std::vector<NativeToWin>& hostStatusTable() {
  using namespace sgstatus;
  static const std::vector<NativeToWin> table{
      {kDidNoConnect, kErrorDeviceNotConnected},
      {kDidBadTarget, kErrorDeviceNotConnected},
      {kDidTimeOut, kErrorSemTimeout},
      {kDidError, kErrorIoDevice},
      {kDidReset, kErrorIoDevice},
      {kDidAbort, kErrorIoDevice},
  };
  return table;
}

const std::vector<NativeToWin>& driverStatusTable() {
  static const std::vector<NativeToWin> table{
      {sgstatus::kDriverTimeout, kErrorSemTimeout},
  };
  return table;
}

int32_t errorFromErrno(int err, ErrnoSource source) {
  if (source == ErrnoSource::Open) {
    // kErrorSuccess stands for "no row here", so no row of the open table may map to it. EPERM
    // shows the split: from open() it gives kErrorAccessDenied, from a request
    // kErrorPrivilegeNotHeld.
    const int32_t code = lookup(openErrnoTable(), err, kErrorSuccess);
    if (code != kErrorSuccess) return code;
  }
  return lookup(errnoTable(), err, kErrorGenFailure);
}

int32_t errorFromSgStatus(uint16_t hostStatus, uint16_t driverStatus) {
  if (hostStatus != sgstatus::kDidOk) return lookup(hostStatusTable(), hostStatus, kErrorGenFailure);
  // The mask drops the sense bit: 0x08 becomes 0 and counts as success, 0x0E becomes 0x06 and is a
  // timeout.
  const uint16_t driverByte = driverStatus & sgstatus::kDriverByteMask;
  if (driverByte != 0) return lookup(driverStatusTable(), driverByte, kErrorGenFailure);
  return kErrorSuccess;
}

}  // namespace platform::linuxbackend
