// Flash sizes from the JEDEC identification bytes.
#include <gtest/gtest.h>

#include "bridge/flash_product_table.h"

namespace {

struct FlashCase {
  std::vector<uint8_t> id;  // as the bridge returns it
  int32_t sizeKB;
};

class FlashSizeTest : public ::testing::TestWithParam<FlashCase> {};

TEST_P(FlashSizeTest, SizeOfTheFirstRowThatApplies) {
  const Flash::FLASH_PRODUCT_TABLE table;
  EXPECT_EQ(table.get_flash_size_kB(GetParam().id.data(), GetParam().id.size()), GetParam().sizeKB);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, FlashSizeTest,
    ::testing::Values(
        FlashCase{{0x17, 0x40, 0xEF, 0x00}, 8192},   // common rule, key 4017
        FlashCase{{0x10, 0x20, 0xC2, 0x00}, 64},
        FlashCase{{0x20, 0xBA, 0x20, 0x00}, 65536},  // code 0x20 is 64 MiB
        FlashCase{{0x1A, 0x40, 0xEF, 0x00}, 0},      // no such capacity code
        FlashCase{{0x8E, 0x25, 0xBF, 0x00}, 512},    // "(258E)" ignores case
        FlashCase{{0x8C, 0x25, 0xBF, 0x00}, 256},
        FlashCase{{0x01, 0x26, 0xBF, 0x00}, 0},
        FlashCase{{0x14, 0x25, 0xBF, 0x00}, 512},    // 0xBF is not in the common list
        FlashCase{{0x00, 0x27, 0x1F, 0x00}, 4096},
        FlashCase{{0x01, 0x87, 0x1F, 0x00}, 4096},
        FlashCase{{0x16, 0x40, 0x1F, 0x00}, 4096},   // 0x1F is in the common list too
        FlashCase{{0x15, 0x02, 0x01, 0x00}, 4096},   // 0x01's own rows come first
        FlashCase{{0x16, 0x02, 0x01, 0x00}, 8192},
        FlashCase{{0x15, 0x40, 0x01, 0x00}, 2048},   // its other types follow the common rule
        FlashCase{{0x17, 0x40, 0xAA, 0x00}, 0},      // unknown manufacturer
        FlashCase{{0x17, 0x40, 0xEF}, 0}));          // fewer than four bytes

TEST(FlashSizeTest, NoBytesAtAll) {
  EXPECT_EQ(Flash::FLASH_PRODUCT_TABLE().get_flash_size_kB(nullptr, 0), 0);
}

}  // namespace
