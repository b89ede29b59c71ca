// Status codes of the OS layer. The whole program reports failures as Windows
// error codes, so both backends translate their native errors onto these
// constants (the Linux backend in one table, errno_map.cpp).
//
// No code that a pass-through request can fail with may equal a SCSI status
// byte (2, 4, 8, 0x18, 0x28, 0x30, 0x40): callers test the transport's result
// for 2 (CHECK CONDITION). kErrorFileNotFound (2) is only given by open().
#pragma once

#include <cstdint>

namespace platform {

constexpr int32_t kErrorSuccess = 0;
constexpr int32_t kErrorInvalidFunction = 1;  // request not supported by the device
constexpr int32_t kErrorFileNotFound = 2;     // open() only
constexpr int32_t kErrorPathNotFound = 3;     // open() only
constexpr int32_t kErrorAccessDenied = 5;
constexpr int32_t kErrorInvalidHandle = 6;
constexpr int32_t kErrorOutOfMemory = 14;
constexpr int32_t kErrorNotReady = 21;
constexpr int32_t kErrorGenFailure = 31;
constexpr int32_t kErrorSharingViolation = 32;
constexpr int32_t kErrorNotSupported = 50;
constexpr int32_t kErrorInvalidParameter = 87;
constexpr int32_t kErrorSemTimeout = 121;
constexpr int32_t kErrorBusy = 170;
constexpr int32_t kErrorMessageNotFound = 317;  // no text for a code
constexpr int32_t kErrorNoSuchDevice = 433;
constexpr int32_t kErrorIoDevice = 1117;
constexpr int32_t kErrorDeviceNotConnected = 1167;
constexpr int32_t kErrorPrivilegeNotHeld = 1314;  // Linux: SG_IO of a vendor command without CAP_SYS_RAWIO
constexpr int32_t kErrorTimeout = 1460;

}  // namespace platform
