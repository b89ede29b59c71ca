/*
 * Translates between positions in an image file and positions in flash, using the two regions of
 * the signature. nextImageChunk gives the size of the next piece to transfer, and
 * imageBytesWritten repeats it from the file's end to get a total.
 */
#include "bridge/image_regions.h"

#include <algorithm>

static bool inRegion(const ImageRegion& r, uint64_t offset, uint64_t end) {
  return r.len != 0 && offset >= r.src && end <= uint64_t{r.src} + r.len;
}

bool mapImagePiece(const FwSignature& sig, uint32_t offset, uint32_t length,
                   uint32_t* flashOffset) {
  // The sum is taken in 64 bits so that a large offset plus length cannot wrap and seem to lie
  // inside a region.
  const uint64_t end = uint64_t{offset} + length;
  for (const ImageRegion& r : {sig.region_a(), sig.region_b()}) {
    if (inRegion(r, offset, end)) {
      *flashOffset = offset - r.src + r.flash;
      return true;
    }
  }
  return false;
}

// The piece that ends at pos and starts at the highest multiple of max in
// flash coordinates, but not before the region's start.
static uint32_t alignedPieceBelow(const ImageRegion& r, uint32_t pos, uint32_t max) {
  const uint64_t flashPos = uint64_t{pos} - r.src + r.flash;
  uint64_t flashStart = (flashPos - 1) / max * max;
  // With r.src 0x1000, r.flash 0x8140, pos 0x1080 and max 0x100, flashPos is 0x81C0 and the
  // multiple below is 0x8100. That is raised to 0x8140, so the piece is 0x80 bytes.
  flashStart = std::max<uint64_t>(flashStart, r.flash);
  return static_cast<uint32_t>(flashPos - flashStart);
}

uint32_t nextImageChunk(const FwSignature& sig, uint32_t pos, uint32_t end, uint32_t max,
                        bool backward, bool regions) {
  if (max == 0) return 0;
  if (!regions) return backward ? std::min(pos, max) : std::min(end - pos, max);
  const ImageRegion a = sig.region_a();
  const ImageRegion b = sig.region_b();
  if (backward) {
    if (pos > a.src) return alignedPieceBelow(a, pos, max);
    if (b.len != 0 && pos > b.src) return alignedPieceBelow(b, pos, max);
    return 0;
  }
  if (pos > a.src) return std::min(end - pos, max);
  if (pos > b.src) return std::min(a.src - pos, max);
  return 0;
}

uint64_t imageBytesWritten(const FwSignature& sig, uint32_t fileSize) {
  constexpr uint32_t kAnyPieceSize = 0x10000;  // the total does not depend on it
  uint32_t pos = fileSize;
  while (pos > 0) {
    const uint32_t length = nextImageChunk(sig, pos, fileSize, kAnyPieceSize, true, true);
    // A length of 0 means that no region lies below pos, and stopping here also prevents an
    // endless loop.
    if (length == 0) break;
    pos -= length;
  }
  return fileSize - pos;
}
