/*
 * Moves on the serial number stored under a key in a configuration file, as one read-modify-write
 * under a mutex and a file lock. Both public functions hand changeSerialInFile a callable that
 * makes the new serial from the current one: advanceSerialInFile adds an increment,
 * drawSerialInFile asks its callback for the counter's value. A failure is recorded by kind in the
 * result, and serialAdvanceStatus maps the kind to a status number.
 */
#include "bridge/serial_increment.h"

#include <climits>
#include <cstdint>
#include <mutex>
#include <vector>

#include "bridge/serial_number.h"
#include "platform/file_lock.h"

namespace {

std::mutex& incrementMutex() {
  // Created on first use and shared by the whole process, so changes to different files also wait
  // for each other.
  static std::mutex m;
  return m;
}

}  // namespace

namespace {

// The serial's shape and its counter's next value by the file.
bool rangeOf(const std::vector<SerialSegment>& segments, std::string* rangeKey, int64_t* first, size_t* counter,
             std::string* error) {
  *counter = segments.size();
  // The key keeps fixed pieces and replaces the counter by its kind and width. "AB+0x0F+12" gives
  // "AB+<hex:2>+12" with first set to 16.
  rangeKey->clear();
  for (size_t i = 0; i < segments.size(); ++i) {
    const SerialSegment& s = segments[i];
    // While *counter equals the number of segments, no counter has been found. The first numeric
    // segment becomes it, and later ones count as fixed text.
    const bool isCounter = *counter == segments.size() && s.kind != SerialSegment::Text;
    if (i) *rangeKey += '+';
    if (!isCounter) {
      *rangeKey += s.kind == SerialSegment::Hexadecimal ? "0x" + s.digits : s.digits;
      continue;
    }
    *counter = i;
    *rangeKey += std::string(s.kind == SerialSegment::Hexadecimal ? "<hex:" : "<dec:") +
                 std::to_string(s.digits.size()) + ">";
    // The value plus one must fit a signed 64-bit number. Every 18-digit decimal does, but not
    // every 19-digit one.
    if (s.value >= static_cast<uint64_t>(INT64_MAX) || (s.kind == SerialSegment::Decimal && s.digits.size() > 18)) {
      *error = "the serial's counter is too wide for a shared counter (at most 18 digits)";
      return false;
    }
    *first = static_cast<int64_t>(s.value) + 1;
  }
  if (*counter == segments.size()) {
    *error = "the serial has no counter to draw";
    return false;
  }
  return true;
}

// The counter set to `value`, within its width.
void setCounter(SerialSegment& s, int64_t value) {
  s.value = static_cast<uint64_t>(value);
  // join_serial writes a hexadecimal counter from its value and uses digits only for the width, so
  // digits can stay.
  if (s.kind == SerialSegment::Hexadecimal) return;
  std::string digits = std::to_string(value);
  if (digits.size() < s.digits.size()) digits.insert(0, s.digits.size() - digits.size(), '0');
  // Keeps the last digits of the old width: at width 3, 7 becomes 007 and 1000 becomes 000.
  s.digits = digits.substr(digits.size() - s.digits.size());
}

// The read-modify-write under both locks; `change` makes the new value
// from the file's, or sets the failure.
SerialAdvance changeSerialInFile(GeneralParser& parser, const std::string& path, const std::string& key,
                                 const std::function<bool(const std::string&, SerialAdvance*)>& change) {
  std::lock_guard<std::mutex> lock(incrementMutex());
  SerialAdvance result;
  // Other processes (another station on a shared file) take the same lock.
  platform::FileLock fileLock;
  // The lock is taken before the file is read and held until after the write; reading earlier
  // could let two stations take the same serial.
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
  // A refusal returns before the parser's value or the file is touched.
  if (!change(current, &result)) return result;
  if (!parser.Set_ParserNode(key, result.value)) {
    result.failure = SerialAdvanceFailure::StoreFailed;
    return result;
  }
  // The result still carries the new serial when the write fails, so callers must look at failure
  // before using it.
  if (parser.Write_CfgFile(path) != 0) result.failure = SerialAdvanceFailure::WriteFailed;
  return result;
}

}  // namespace

// The draw callback runs with both locks held. It must not call these functions again on the same
// thread, because the mutex is not recursive.
SerialAdvance drawSerialInFile(GeneralParser& parser, const std::string& path, const std::string& key,
                               const SerialDraw& draw) {
  return changeSerialInFile(parser, path, key, [&](const std::string& current, SerialAdvance* result) {
    std::vector<SerialSegment> segments;
    std::string rangeKey;
    int64_t first = 0, value = 0;
    size_t counter = 0;
    // The order matters: rangeOf works on the segments that split_serial has just filled.
    if (!split_serial(current, '+', &segments, &result->error) ||
        !rangeOf(segments, &rangeKey, &first, &counter, &result->error)) {
      result->failure = SerialAdvanceFailure::ConversionFailed;
      return false;
    }
    if (!draw(rangeKey, first, &value, &result->error)) {
      result->failure = SerialAdvanceFailure::DrawFailed;
      return false;
    }
    setCounter(segments[counter], value);
    result->value = join_serial(segments, '+');
    return true;
  });
}

SerialAdvance advanceSerialInFile(GeneralParser& parser, const std::string& path,
                                  const std::string& key, int32_t increment) {
  return changeSerialInFile(parser, path, key, [&](const std::string& current, SerialAdvance* result) {
    // A serial without a numeric segment still succeeds here with nothing advanced, whereas
    // drawSerialInFile reports it as a failure.
    if (advanceSerialText(current, increment, &result->value, &result->error)) return true;
    result->failure = SerialAdvanceFailure::ConversionFailed;
    return false;
  });
}

int32_t serialAdvanceStatus(SerialAdvanceFailure failure) {
  switch (failure) {
    case SerialAdvanceFailure::None:
      return 0;
    // A file lock that could not be taken is also recorded as ReadFailed and ends up here.
    case SerialAdvanceFailure::ReadFailed:
    case SerialAdvanceFailure::WriteFailed:
      return -1;
    case SerialAdvanceFailure::NoStringValue:
      return -3;
    case SerialAdvanceFailure::StoreFailed:
      return -2;
    case SerialAdvanceFailure::ConversionFailed:
      return -4;
    case SerialAdvanceFailure::DrawFailed:
      return -5;
  }
  return -1;
}
