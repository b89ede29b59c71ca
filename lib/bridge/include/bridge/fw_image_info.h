// Everything that can be said about a firmware image file without a device:
// what `batchline-cli image info` shows and what the flash writer checks
// before the first byte goes to a bridge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/fw_signature.h"

struct FwImageInfo {
  std::string error;  // non-empty: the signature block could not be read
  int64_t fileSize = 0;
  FwSignature sig;
  uint32_t crcComputed = 0;
  uint32_t crcBytesRead = 0;  // below crc_length when the file ends inside the range
  bool crcOk = false;
  std::vector<uint8_t> normalSeries;  // chip series that accept it as normal image
  std::vector<uint8_t> goldenSeries;  // ... as golden image
  std::string layoutProblem;          // non-empty: regions that do not fit the file
};

// Reads and checks `path` (no logging: this is an inspection).
FwImageInfo inspectFwImage(const std::string& path);

// Why the regions of `sig` cannot be written from a file of `fileSize`
// bytes, or an empty text: region A must be present, each present region
// must lie inside the file and inside the 24-bit flash address range, and
// the two regions may not overlap, neither in the file nor in flash.
// Regions may start above offset 0: the bytes before them are not written.
std::string fwImageLayoutProblem(const FwSignature& sig, int64_t fileSize);
