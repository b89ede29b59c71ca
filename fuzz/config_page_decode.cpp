// Feeds arbitrary bytes to the configuration page decoder, as a device
// could hand them over: the first three bytes pick the firmware version
// (which sizes SERIAL and PRODUCT), the rest is the page. The decoder must
// stay inside the buffer and every key must come out as one printable line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qtbridge/flashinf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  FLASH_INF info;
  if (info.Decode_Buf_FlashInf(data + 3, static_cast<int32_t>(size - 3), data[0], data[1], data[2]) != 0)
    std::abort();
  info.rebuild_lines();
  if (info.lines.size() != info.keyTable().size()) std::abort();
  return 0;
}
