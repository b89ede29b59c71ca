#include "opal/mbr_chunk_layout.h"

#include "protocol/opal_protocol.h"

MbrChunkLayout mbr_chunk_layout(uint32_t maxBufSize, uint32_t properties, uint32_t total,
                                uint32_t offset) {
  namespace mbr = protocol::opal::mbr;
  MbrChunkLayout layout;
  // A drive that takes a whole 64 KiB block in one packet needs no framing
  // room around the data.
  layout.reserve = !(maxBufSize == mbr::kMaxBlock && properties < maxBufSize);
  layout.header = layout.reserve ? mbr::headerSize(offset) : 0;
  const uint32_t overhead =
      mbr::kChunkArea + layout.header + (layout.reserve ? mbr::kTrailerBytes : 0);
  layout.capacity = maxBufSize > overhead ? maxBufSize - overhead : 0;
  const uint32_t rest = total > offset ? total - offset : 0;
  if (rest < layout.capacity) {
    layout.last = true;
    layout.capacity = rest;
  }
  return layout;
}
