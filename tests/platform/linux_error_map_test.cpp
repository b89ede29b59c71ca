// The one table that turns Linux failures into our Windows codes.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "errno_map.h"
#include "platform/system_text.h"
#include "platform/win_error.h"

namespace platform::linuxbackend {
namespace {

// Pins how errno values and the host and driver status of SG_IO become Windows codes. Most tests
// walk a table of inputs and expected codes through errorFromErrno or errorFromSgStatus, and the
// last one sweeps whole input ranges instead. In the two status tables err holds a status value,
// not an errno.
struct ErrnoCase {
  int err;
  int32_t code;
};

// The source matters as much as the errno: for a request EPERM means a missing privilege and stays
// apart from EACCES, while for an open both give access denied. ENOENT, EINTR and EMSGSIZE show
// the general failure result.
TEST(LinuxErrorMap, ErrnoOfARequest) {
  const ErrnoCase cases[] = {
      {EBADF, kErrorInvalidHandle},     {ENODEV, kErrorDeviceNotConnected},
      {ENXIO, kErrorDeviceNotConnected}, {EIO, kErrorIoDevice},
      {ENOMEM, kErrorOutOfMemory},      {EINVAL, kErrorInvalidParameter},
      {EPERM, kErrorPrivilegeNotHeld},  {EACCES, kErrorAccessDenied},
      {ENOTTY, kErrorInvalidFunction},  {EBUSY, kErrorBusy},
      {ETIMEDOUT, kErrorSemTimeout},    {ENOENT, kErrorGenFailure},
      {EINTR, kErrorGenFailure},        {EMSGSIZE, kErrorGenFailure},
  };
  for (const ErrnoCase& c : cases) {
    EXPECT_EQ(errorFromErrno(c.err, ErrnoSource::Request), c.code) << "errno " << c.err;
  }
}

// ERROR_FILE_NOT_FOUND is 2 in Windows, the same number as CHECK CONDITION, so ENOENT may give it
// for an open but must give a general failure for a request.
TEST(LinuxErrorMap, OnlyOpenReportsNotFound) {
  EXPECT_EQ(errorFromErrno(ENOENT, ErrnoSource::Open), kErrorFileNotFound);
  EXPECT_EQ(errorFromErrno(EACCES, ErrnoSource::Open), kErrorAccessDenied);
  EXPECT_EQ(errorFromErrno(EPERM, ErrnoSource::Open), kErrorAccessDenied);
  EXPECT_EQ(errorFromErrno(EBUSY, ErrnoSource::Open), kErrorBusy);
  EXPECT_EQ(errorFromErrno(ENOTDIR, ErrnoSource::Open), kErrorPathNotFound);
  EXPECT_EQ(errorFromErrno(EISDIR, ErrnoSource::Open), kErrorAccessDenied);
  EXPECT_EQ(errorFromErrno(ENOENT, ErrnoSource::Request), kErrorGenFailure);
}

// A vendor command refused for want of CAP_SYS_RAWIO says so, in one text.
TEST(LinuxErrorMap, MissingRawIoCapabilityIsNamed) {
  const int32_t code = errorFromErrno(EPERM, ErrnoSource::Request);
  EXPECT_EQ(code, kErrorPrivilegeNotHeld);
  std::string text;
  int32_t failure = 0;
  // Asserted, because the searches below mean nothing if no text was produced.
  ASSERT_TRUE(systemMessage(code, &text, &failure));
  EXPECT_NE(text.find("CAP_SYS_RAWIO"), std::string::npos) << text;
  EXPECT_NE(text.find("docs/linux-station.md"), std::string::npos) << text;
}

TEST(LinuxErrorMap, HostStatus) {
  using namespace sgstatus;
  const ErrnoCase cases[] = {
      {kDidOk, kErrorSuccess},
      {kDidNoConnect, kErrorDeviceNotConnected},
      {kDidBadTarget, kErrorDeviceNotConnected},
      {kDidTimeOut, kErrorSemTimeout},
      {kDidError, kErrorIoDevice},
      {kDidReset, kErrorIoDevice},
      {kDidAbort, kErrorIoDevice},
      {kDidBusBusy, kErrorGenFailure},
      {0x0e, kErrorGenFailure},
  };
  for (const ErrnoCase& c : cases) {
    // Driver status is held at 0 so that the host value alone decides the code.
    EXPECT_EQ(errorFromSgStatus(static_cast<uint16_t>(c.err), 0), c.code) << "host " << c.err;
  }
}

TEST(LinuxErrorMap, DriverStatusIgnoresTheSenseBit) {
  using namespace sgstatus;
  // The sense bit is dropped before the rest is judged: 0x04 with it set still leaves 0x04, a
  // failure, while the bit alone leaves 0, a success.
  const ErrnoCase cases[] = {
      {0, kErrorSuccess},
      {kDriverSense, kErrorSuccess},
      {0x10 | kDriverSense, kErrorSuccess},  // a retry suggestion alone is no failure
      {kDriverTimeout, kErrorSemTimeout},
      {kDriverTimeout | kDriverSense, kErrorSemTimeout},
      {0x04, kErrorGenFailure},  // DRIVER_ERROR
      {0x04 | kDriverSense, kErrorGenFailure},
  };
  for (const ErrnoCase& c : cases) {
    EXPECT_EQ(errorFromSgStatus(0, static_cast<uint16_t>(c.err)), c.code) << "driver " << c.err;
  }
  // The host byte decides when both report a failure.
  EXPECT_EQ(errorFromSgStatus(kDidNoConnect, kDriverTimeout), kErrorDeviceNotConnected);
}

// Callers test a transport result for 2 (CHECK CONDITION) and the other
// status bytes, so no failure of a request may come out as one of them.
TEST(LinuxErrorMap, NoRequestFailureReadsLikeAScsiStatus) {
  const std::set<int32_t> statusBytes{0x02, 0x04, 0x08, 0x18, 0x28, 0x30, 0x40};
  std::set<int32_t> produced;
  // Reading the tables directly also covers an entry that the sweeps below might not reach.
  for (const auto* table : {&errnoTable(), &hostStatusTable(), &driverStatusTable()}) {
    for (const NativeToWin& entry : *table) produced.insert(entry.code);
  }
  // Linux keeps its error returns within 1 to 4095, so this covers them all, listed in the table
  // or not.
  for (int err = 1; err < 4096; ++err) produced.insert(errorFromErrno(err, ErrnoSource::Request));
  // The 16-bit counters can reach 256 and end the loops; 8-bit ones would wrap to 0 and run
  // forever.
  for (uint16_t host = 0; host < 256; ++host) {
    for (uint16_t driver = 0; driver < 256; ++driver) produced.insert(errorFromSgStatus(host, driver));
  }
  for (const int32_t code : produced) {
    // The code is printed in decimal, so a clash with 0x18 reads as 24.
    EXPECT_EQ(statusBytes.count(code), 0u) << "code " << code;
  }
}

}  // namespace
}  // namespace platform::linuxbackend
