/*
 * Keeps written blocks in a map keyed by block address; reads fill the gaps with zeros, and both
 * directions check the whole range before copying anything.
 */
#include "sim/drive_medium.h"

#include <algorithm>

namespace sim {

DriveMedium::DriveMedium(uint64_t blockCount, uint32_t blockSize)
    : blockCount_(blockCount), blockSize_(blockSize) {}

bool DriveMedium::inRange(uint64_t lba, uint32_t blocks) const {
  // Subtracting instead of adding avoids overflow at huge addresses. With 131072 blocks, two
  // blocks at 131071 fail because 2 > 1; zero blocks at 131072 pass.
  return lba <= blockCount_ && blocks <= blockCount_ - lba;
}

bool DriveMedium::read(uint64_t lba, uint32_t blocks, uint8_t* out) const {
  if (!inRange(lba, blocks)) return false;
  for (uint32_t i = 0; i < blocks; ++i, out += blockSize_) {
    const auto it = written_.find(lba + i);
    if (it == written_.end()) {
      std::fill_n(out, blockSize_, 0);
    } else {
      std::copy(it->second.begin(), it->second.end(), out);
    }
  }
  return true;
}

bool DriveMedium::write(uint64_t lba, uint32_t blocks, const uint8_t* in) {
  if (!inRange(lba, blocks)) return false;
  for (uint32_t i = 0; i < blocks; ++i, in += blockSize_) {
    written_[lba + i].assign(in, in + blockSize_);
  }
  return true;
}

}  // namespace sim
