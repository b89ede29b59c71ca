// The CRC check of a firmware image: the standard CRC-32 (zlib's crc32) of
// the signature's checked range, computed in 4096-byte pieces through one
// fixed buffer whatever the image size.
#pragma once

#include <cstdint>
#include <cstddef>
#include <cstdio>

struct ImageCrcResult {
  uint32_t crc = 0;
  uint32_t bytesRead = 0;  // below the range length when the file ends inside it
};

// CRC of `length` bytes of `file` from `offset`, as far as the file goes.
ImageCrcResult crcOfFileRange(std::FILE* file, uint32_t offset, uint32_t length);

// The same over an image already in memory (`size` bytes).
ImageCrcResult crcOfBytes(const uint8_t* data, size_t size, uint32_t offset, uint32_t length);
