// The system's cryptographic random source, as the OS layer offers it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills `count` bytes. 0, or an error code when the source fails (the
  // bytes are then not to be used).
  [[nodiscard]] virtual int32_t fill(uint8_t* out, size_t count) = 0;
};

// The kernel's source (getrandom).
class SystemRandomSource : public RandomSource {
 public:
  int32_t fill(uint8_t* out, size_t count) override;
};

}  // namespace platform
