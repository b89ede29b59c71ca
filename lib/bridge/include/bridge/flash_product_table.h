// The SPI flash parts the bridge may carry, and their sizes, known from the
// four JEDEC identification bytes the bridge returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <regex>
#include <vector>

namespace Flash {

class FLASH_PRODUCT_TABLE {
 public:
  FLASH_PRODUCT_TABLE();

  // `id`: capacity code, memory type, manufacturer, unused. The size in kB
  // of the first row that applies; 0 for an unknown part or fewer than
  // four bytes.
  int32_t get_flash_size_kB(const uint8_t* id, size_t length) const;

 private:
  struct Row {
    uint8_t manufacturer;
    std::vector<std::regex> patterns;  // each matched against the whole key
    int32_t sizeKB;
  };
  void add(uint8_t manufacturer, std::initializer_list<const char*> patterns, int32_t sizeKB);

  std::vector<Row> rows_;
};

}  // namespace Flash
