// How the pieces of an image are cut and where each piece lands in flash,
// by the regions of the image's signature block.
#pragma once

#include <cstdint>

#include "bridge/fw_signature.h"

// The flash offset of the image piece [offset, offset + length): by region A
// when the piece lies wholly in it, else by region B, else false. An absent
// region (length 0) maps nothing.
[[nodiscard]] bool mapImagePiece(const FwSignature& sig, uint32_t offset, uint32_t length,
                                 uint32_t* flashOffset);

// Length of the next piece at image position `pos` (at most `max`).
//
// Forward (raw files, no regions): min(end - pos, max).
// Backward without regions: the piece ending at pos, min(pos, max).
// Backward with regions: the piece ending at pos inside region A (pos above
// A.src), else inside region B when present (pos above B.src), else 0: the
// lowest region is written, and the bytes before it are not. Its start is the
// highest flash offset at or below pos that is a multiple of max, never
// below the region's start: the first piece at the end of an image is the
// short one and every later piece is a whole, aligned transfer, so no piece
// but the first needs a read-modify-write of a flash page.
// Forward with regions: pos above A.src: min(end - pos, max); else pos above
// B.src: min(A.src - pos, max); else 0.
uint32_t nextImageChunk(const FwSignature& sig, uint32_t pos, uint32_t end, uint32_t max,
                        bool backward, bool regions);

// The bytes of an image of `fileSize` bytes that are written when it is cut
// backward with regions from its end (as firmware images are): from where
// the cut stops, the start of its lowest region, to the end of the file.
uint64_t imageBytesWritten(const FwSignature& sig, uint32_t fileSize);
