#include "bridge/serial_increment.h"

#include <mutex>

#include "bridge/serial_number.h"
#include "platform/file_lock.h"

namespace {

std::mutex& incrementMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

SerialAdvance advanceSerialInFile(GeneralParser& parser, const std::string& path,
                                  const std::string& key, int32_t increment) {
  std::lock_guard<std::mutex> lock(incrementMutex());
  SerialAdvance result;
  // Other processes (another station on a shared file) take the same lock.
  platform::FileLock fileLock;
  if (!fileLock.lock(path, kCfgFileLockWaitMs, &result.error)) {
    result.failure = SerialAdvanceFailure::ReadFailed;
    return result;
  }
  if (!parser.Read_CfgFile(path)) {
    result.failure = SerialAdvanceFailure::ReadFailed;
    return result;
  }
  std::string current;
  if (!parser.Extract_KeyValue(key, current)) {
    result.failure = SerialAdvanceFailure::NoStringValue;
    return result;
  }
  if (!advanceSerialText(current, increment, &result.value, &result.error)) {
    result.failure = SerialAdvanceFailure::ConversionFailed;
    return result;
  }
  if (!parser.Set_ParserNode(key, result.value)) {
    result.failure = SerialAdvanceFailure::StoreFailed;
    return result;
  }
  if (parser.Write_CfgFile(path) != 0) result.failure = SerialAdvanceFailure::WriteFailed;
  return result;
}

int32_t serialAdvanceStatus(SerialAdvanceFailure failure) {
  switch (failure) {
    case SerialAdvanceFailure::None:
      return 0;
    case SerialAdvanceFailure::ReadFailed:
    case SerialAdvanceFailure::WriteFailed:
      return -1;
    case SerialAdvanceFailure::NoStringValue:
      return -3;
    case SerialAdvanceFailure::StoreFailed:
      return -2;
    case SerialAdvanceFailure::ConversionFailed:
      return -4;
  }
  return -1;
}
