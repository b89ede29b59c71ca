/*
 * Computes the zlib CRC-32 of a range in a file or a memory buffer. Both entry points supply a
 * reader to one shared loop, which also counts the bytes really read, so a caller can tell a range
 * cut short by the end of the data.
 */
#include "bridge/fw_image_crc.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t kCrcPiece = 4096;

// Runs the CRC over `length` bytes in 4096-byte pieces; `read(want)` gives
// the next piece (fewer bytes at the end of the data).
template <typename ReadPiece>
ImageCrcResult crcOfPieces(uint32_t length, ReadPiece read) {
  ImageCrcResult result;
  uLong crc = ::crc32(0L, Z_NULL, 0);
  uint32_t remaining = length;
  // A length of 10000 is read as 4096, 4096 and 1808 bytes; a length of 0 leaves the initial CRC.
  while (remaining > 0) {
    const uint32_t want = std::min(remaining, kCrcPiece);
    const auto [piece, got] = read(want);
    if (got == 0) break;
    crc = ::crc32(crc, piece, static_cast<uInt>(got));
    result.bytesRead += got;
    remaining -= got;
    if (got < want) break;
  }
  result.crc = static_cast<uint32_t>(crc);
  return result;
}

}  // namespace

ImageCrcResult crcOfFileRange(std::FILE* file, uint32_t offset, uint32_t length) {
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
    return {static_cast<uint32_t>(::crc32(0L, Z_NULL, 0)), 0};
  unsigned char piece[kCrcPiece];
  return crcOfPieces(length, [&](uint32_t want) {
    const size_t got = std::fread(piece, 1, want, file);
    return std::pair<const unsigned char*, uint32_t>(piece, static_cast<uint32_t>(got));
  });
}

ImageCrcResult crcOfBytes(const uint8_t* data, size_t size, uint32_t offset, uint32_t length) {
  size_t at = offset;
  return crcOfPieces(length, [&](uint32_t want) {
    const uint32_t got = at < size ? static_cast<uint32_t>(std::min<size_t>(want, size - at)) : 0;
    // Clamped because an offset past the end would otherwise form a pointer outside the buffer,
    // even with no bytes to read.
    const unsigned char* piece = data + std::min(at, size);
    at += got;
    return std::pair<const unsigned char*, uint32_t>(piece, got);
  });
}

