#include "bridge/fw_image_crc.h"

#include <zlib.h>

#include <algorithm>

namespace {
constexpr uint32_t kCrcPiece = 4096;
}

ImageCrcResult crcOfFileRange(std::FILE* file, uint32_t offset, uint32_t length) {
  ImageCrcResult result;
  uLong crc = ::crc32(0L, Z_NULL, 0);
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return {uint32_t(crc), 0};
  unsigned char piece[kCrcPiece];
  uint32_t remaining = length;
  while (remaining > 0) {
    const size_t want = std::min(remaining, kCrcPiece);
    const size_t got = std::fread(piece, 1, want, file);
    if (got == 0) break;
    crc = ::crc32(crc, piece, static_cast<uInt>(got));
    result.bytesRead += static_cast<uint32_t>(got);
    remaining -= static_cast<uint32_t>(got);
    if (got < want) break;
  }
  result.crc = static_cast<uint32_t>(crc);
  return result;
}

