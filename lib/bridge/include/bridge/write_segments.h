// How a memory write is cut into segments: none crosses a 4 KiB boundary,
// aligned middle parts go as whole transfers of up to `chunk` bytes.
#pragma once

#include <cstdint>
#include <vector>

struct WriteSegment {
  uint32_t address;
  uint32_t length;
  uint32_t transferSize;  // length < transferSize: read-modify-write of the page
};

std::vector<WriteSegment> cut_write_segments(uint32_t address, uint32_t length, uint32_t chunk);
