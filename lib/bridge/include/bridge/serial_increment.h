// Advancing the serial number a .cfg file holds, one device at a time:
// read the file, add the increment to the counter of the key's string
// value, write the file back. The whole read-modify-write holds one
// process-wide mutex (taken before the parser's read and write locks) and
// the file's lock (platform::FileLock, waited for up to 10 s), so threads
// and processes sharing one file never lose or repeat an increment.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bridge/general_parser.h"

// How long a writer of a .cfg file waits for another holding its lock (a
// station advancing the serial; the window's parameter panel saving).
constexpr int kCfgFileLockWaitMs = 10000;

enum class SerialAdvanceFailure {
  None,
  ReadFailed,        // the .cfg could not be read
  NoStringValue,     // the key is missing or not in double quotes
  ConversionFailed,  // an empty segment or a counter beyond 64 bits
  StoreFailed,       // the new text could not be set
  WriteFailed,       // the .cfg could not be written back
  DrawFailed,        // the shared counter gave no number (error says why)
};

struct SerialAdvance {
  SerialAdvanceFailure failure = SerialAdvanceFailure::None;
  std::string value;  // the key's new value as the file now holds it
  std::string error;  // ConversionFailed, and ReadFailed on the file's lock: why
};

// `parser` receives the file's nodes (with the new value when it worked).
// The file is written only when every step before succeeded.
[[nodiscard]] SerialAdvance advanceSerialInFile(GeneralParser& parser, const std::string& path,
                                                const std::string& key, int32_t increment);

// A counter shared beyond this file (a line's database): the next value of
// the range `rangeKey`, `first` when the range has none yet. False with
// *error naming where the counter lives.
using SerialDraw = std::function<bool(const std::string& rangeKey, int64_t first, int64_t* value,
                                      std::string* error)>;

// As advanceSerialInFile with an increment of 1, but the counter's new
// value comes from `draw`, keyed by the serial's shape: its text segments
// and its counter's kind and width ("KX5530BCG+<dec:6>"). The first draw
// of a range continues from the file's number. The file still gets the
// new value, so it shows the last number handed out.
[[nodiscard]] SerialAdvance drawSerialInFile(GeneralParser& parser, const std::string& path,
                                             const std::string& key, const SerialDraw& draw);

// The status of the serial increment for a failure: 0, -1 (read or write),
// -3 (no string value), -2 (not stored), -4 (conversion failed), -5 (no
// number drawn).
int32_t serialAdvanceStatus(SerialAdvanceFailure failure);
