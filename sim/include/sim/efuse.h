// The bridge's one-time-programmable eFuse: unprogrammed bytes read 0xFF,
// programming can only clear bits, and every chip carries its IC identifier
// at offset 0xFC.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

class Efuse {
 public:
  explicit Efuse(uint32_t icId);

  // False for a range outside the eFuse.
  bool read(uint32_t offset, uint8_t* out, uint32_t length) const;
  // byte := byte AND value. False for an offset outside the eFuse.
  bool program(uint32_t offset, uint8_t value);

  uint32_t icId() const;
  std::vector<uint8_t>& bytes() { return bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace sim
