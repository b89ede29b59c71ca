/*
 * Splits a write into consecutive segments, using multi-page transfers only from page-aligned
 * addresses.
 */
#include "bridge/write_segments.h"

#include <algorithm>

#include "protocol/vendor_protocol.h"

std::vector<WriteSegment> cut_write_segments(uint32_t address, uint32_t length, uint32_t chunk) {
  constexpr uint32_t kPage = protocol::kPageSize;
  chunk = std::max(kPage, chunk / kPage * kPage);
  std::vector<WriteSegment> segments;
  uint32_t remaining = length;
  while (remaining > 0) {
    const uint32_t offset = address % kPage;
    // Shrinks page by page until it fits: with four-page chunks, an aligned rest of two pages and
    // 5 bytes gives a two-page segment, then 5 bytes.
    uint32_t size = chunk;
    while (!(remaining >= size && offset == 0) && size > kPage) size -= kPage;
    WriteSegment segment;
    segment.address = address;
    if (remaining >= size && offset == 0) {
      segment.length = size;
      segment.transferSize = size;
    } else {
      // Stops at the page end, so the next segment starts aligned.
      segment.length = std::min(remaining, kPage - offset);
      segment.transferSize = kPage;
    }
    segments.push_back(segment);
    address += segment.length;
    remaining -= segment.length;
  }
  return segments;
}
