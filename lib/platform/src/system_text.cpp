/*
 * Maps OS layer error codes to short fixed texts. systemMessage looks a code up in one constant
 * table and appends a newline; a code without an entry makes it return false.
 */
#include "platform/system_text.h"

#include <map>

#include "platform/win_error.h"

namespace platform {
namespace {

// Our own short wording for every code the OS layer produces.
const std::map<int32_t, const char*>& texts() {
  // Built on the first call and kept for the life of the process. A std::map keeps the first of
  // two equal keys, so a second entry for the same code would be ignored.
  static const std::map<int32_t, const char*> table{
      {kErrorSuccess, "The operation completed successfully."},
      {kErrorInvalidFunction, "The device does not support this request."},
      {kErrorFileNotFound, "The device path does not exist."},
      {kErrorPathNotFound, "The device path could not be found."},
      {kErrorAccessDenied, "Access to the device was denied."},
      {kErrorInvalidHandle, "The device handle is not open."},
      {kErrorOutOfMemory, "Not enough memory for the request."},
      {kErrorNotReady, "The device is not ready."},
      {kErrorGenFailure, "The device did not accept the request."},
      {kErrorSharingViolation, "The device is in use by another program."},
      {kErrorNotSupported, "The request is not supported."},
      {kErrorInvalidParameter, "The request has an invalid parameter."},
      {kErrorSemTimeout, "The request timed out."},
      {kErrorBusy, "The device is busy."},
      {kErrorMessageNotFound, "No message text exists for this code."},
      {kErrorNoSuchDevice, "The device does not exist."},
      {kErrorIoDevice, "The request could not be performed because of a device I/O error."},
      {kErrorDeviceNotConnected, "The device is not connected."},
      {kErrorPrivilegeNotHeld,
       "The program lacks the CAP_SYS_RAWIO capability that vendor commands through SG_IO need "
       "(see docs/linux-station.md)."},
      {kErrorTimeout, "The operation timed out."},
  };
  return table;
}

}  // namespace

bool systemMessage(int32_t code, std::string* text, int32_t* failure) {
  const auto it = texts().find(code);
  if (it == texts().end()) {
    // *text is left as it was. The code given back has an entry of its own, so the caller can look
    // that up in turn.
    if (failure) *failure = kErrorMessageNotFound;
    return false;
  }
  *text = std::string(it->second) + "\n";
  return true;
}

void debugOutput(const std::string&) {
  // Linux has no debugger output channel; the log's message output is the
  // one place a line appears.
}

}  // namespace platform
