// Translation of Linux failures (errno, SG_IO host and driver status) onto
// the Windows codes of win_error.h. This is the only place where that
// translation happens; everything else in the backend calls these functions.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::linuxbackend {

// Where an errno came from. open() may report "not found"; a request never
// does, because a request's codes must not read like a SCSI status byte.
enum class ErrnoSource { Open, Request };

struct NativeToWin {
  int native;
  int32_t code;
};

// The code for `err` (non-zero). Unlisted values give kErrorGenFailure.
[[nodiscard]] int32_t errorFromErrno(int err, ErrnoSource source);

// The code for a completed SG_IO whose host_status or driver_status reports
// a failure; 0 when neither does. The DRIVER_SENSE bit only says that sense
// data is present and is not a failure.
[[nodiscard]] int32_t errorFromSgStatus(uint16_t hostStatus, uint16_t driverStatus);

// The tables behind the functions above, for tests.
const std::vector<NativeToWin>& errnoTable();      // any source
const std::vector<NativeToWin>& openErrnoTable();  // open() only, consulted first
const std::vector<NativeToWin>& hostStatusTable();
const std::vector<NativeToWin>& driverStatusTable();

// SCSI midlayer host bytes and driver bytes as SG_IO reports them; the
// kernel does not export these to user space.
namespace sgstatus {
constexpr uint16_t kDidOk = 0x00;
constexpr uint16_t kDidNoConnect = 0x01;
constexpr uint16_t kDidBusBusy = 0x02;
constexpr uint16_t kDidTimeOut = 0x03;
constexpr uint16_t kDidBadTarget = 0x04;
constexpr uint16_t kDidAbort = 0x05;
constexpr uint16_t kDidError = 0x07;
constexpr uint16_t kDidReset = 0x08;
constexpr uint16_t kDriverTimeout = 0x06;
constexpr uint16_t kDriverSense = 0x08;
constexpr uint16_t kDriverByteMask = 0x07;  // the high nibble is a suggestion
}  // namespace sgstatus

}  // namespace platform::linuxbackend
