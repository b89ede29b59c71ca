// The medium of the drive behind a bridge: fixed-size logical blocks kept
// in memory, sparse (a block never written reads as zeros), so that a
// bench of many bridges costs nothing until something writes to them.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace sim {

class DriveMedium {
 public:
  static constexpr uint32_t kDefaultBlockSize = 512;
  static constexpr uint64_t kDefaultBlockCount = (64ull << 20) / kDefaultBlockSize;  // 64 MiB

  explicit DriveMedium(uint64_t blockCount = kDefaultBlockCount,
                       uint32_t blockSize = kDefaultBlockSize);

  uint64_t blockCount() const { return blockCount_; }
  uint32_t blockSize() const { return blockSize_; }

  // False (and nothing copied) when the range leaves the medium.
  [[nodiscard]] bool read(uint64_t lba, uint32_t blocks, uint8_t* out) const;
  [[nodiscard]] bool write(uint64_t lba, uint32_t blocks, const uint8_t* in);

 private:
  bool inRange(uint64_t lba, uint32_t blocks) const;

  uint64_t blockCount_;
  uint32_t blockSize_;
  std::unordered_map<uint64_t, std::vector<uint8_t>> written_;
};

}  // namespace sim
