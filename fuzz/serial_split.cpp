// Splitting, joining and advancing serial numbers on arbitrary text: never
// a crash, counters keep their width, and a joined text is stable.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bridge/serial_number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int64_t increment = static_cast<int8_t>(data[0]);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<SerialSegment> segments;
  std::string error;
  if (!split_serial(text, '+', &segments, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  const std::string joined = join_serial(segments, '+');
  std::vector<SerialSegment> again;
  if (!split_serial(joined, '+', &again, &error) || join_serial(again, '+') != joined) std::abort();
  std::string next;
  if (!advanceSerialText(text, increment, &next, &error) || next.size() != joined.size()) std::abort();
  (void)serialWithoutMarkers(next);
  return 0;
}
