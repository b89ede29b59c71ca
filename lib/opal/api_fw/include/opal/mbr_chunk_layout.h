// Where the next chunk of an MBR image goes in the MBR write block and how
// long it may be.
#pragma once

#include <cstdint>

struct MbrChunkLayout {
  bool reserve = false;   // header and trailer room is kept around the data
  uint32_t header = 0;    // bytes between the chunk area and the data
  uint32_t capacity = 0;  // bytes of image data in this chunk
  bool last = false;      // the rest of the image fits in this chunk
};

// maxBufSize: the bridge's transfer size (4096..65536); properties: the
// first word of the drive properties; total: the image size; offset: where
// this chunk starts in the image. The chunk is marked last only when the
// rest is strictly shorter than the room, so a rest of exactly one room's
// length goes without the mark.
MbrChunkLayout mbr_chunk_layout(uint32_t maxBufSize, uint32_t properties, uint32_t total,
                                uint32_t offset);
