// The MBR write context: its fixed fields, and what prepare() leaves in
// the block that goes to the bridge.
#include <gtest/gtest.h>

#include <cstring>

#include "opal/mbr_write_context.h"

namespace {

// Reads a little-endian number byte by byte, so alignment and host byte order do not matter. The
// cast on p[3] keeps a top byte of 0x80 or more from being shifted into the sign bit of an int.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

class MbrWriteContextTest : public testing::Test {
 protected:
  // Buffer size and properties are both 4096, which is the case with header reservation, so the
  // tests below expect data behind a header of 30 or 34 bytes.
  void SetUp() override {
    msid.length = 5;
    std::memcpy(msid.bytes.data(), "ABCDE", 5);
    ctx.setMsid(msid);
    ctx.setMaxBufSize(4096);
    ctx.properties()[0] = 0x00;
    ctx.properties()[1] = 0x10;  // 4096
    ctx.setTotalSize(10000);
  }
  OpalPassword msid;
  MbrWriteContext ctx;
};

// The numbers from 65536 on lie behind the largest possible block, out of reach of chunk data.
TEST_F(MbrWriteContextTest, KeepsItsFieldsAtTheirOffsets) {
  const uint8_t* b = ctx.bytes();
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 5);
  EXPECT_EQ(std::memcmp(b + 2, "ABCDE", 5), 0);
  EXPECT_EQ(le32(b + 65536), 4096u);
  EXPECT_EQ(le32(b + 65540), 4096u);
  EXPECT_EQ(le32(b + 65556), 10000u);
  EXPECT_EQ(ctx.msid().length, 5);
}

// The data starts at 56 + 30 = 86 and ends at 86 + 4002 = 4088, 8 bytes short of the 4096 buffer.
TEST_F(MbrWriteContextTest, FirstChunkFillsFieldsAndPointsBehindTheHeader) {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  ctx.prepare(0, &data, &length);
  const uint8_t* b = ctx.bytes();
  EXPECT_EQ(length, 4002u);
  EXPECT_EQ(data, b + 56 + 30);
  EXPECT_EQ(b[36], 1);
  EXPECT_EQ(b[37], 0);
  EXPECT_EQ(b[38], 1);
  EXPECT_EQ(le32(b + 40), 0u);
  EXPECT_EQ(le32(b + 48), 4002u);
}

// At offset 8000 the header is 34 and the room 3998; the 2000 bytes left are fewer, so byte 37
// marks the chunk last.
TEST_F(MbrWriteContextTest, LaterChunkClearsTheOldDataAndMarksTheLast) {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  ctx.prepare(0, &data, &length);
  // Stands in for a full first chunk. If prepare() did not clear it, 0xAA would remain behind the
  // shorter second chunk.
  std::memset(data, 0xAA, length);
  ctx.prepare(8000, &data, &length);
  const uint8_t* b = ctx.bytes();
  EXPECT_EQ(length, 2000u);
  EXPECT_EQ(data, b + 56 + 34);
  EXPECT_EQ(b[36], 0);
  EXPECT_EQ(b[37], 1);
  EXPECT_EQ(le32(b + 40), 8000u);
  EXPECT_EQ(le32(b + 48), 2000u);
  for (uint32_t i = 56; i < 4096; ++i) ASSERT_EQ(b[i], 0) << "byte " << i;
  // What lies beyond the block stays.
  EXPECT_EQ(le32(b + 65556), 10000u);
}

TEST_F(MbrWriteContextTest, ResetZeroesEverything) {
  ctx.reset();
  for (uint32_t i = 0; i < MbrWriteContext::kSize; ++i) ASSERT_EQ(ctx.bytes()[i], 0) << i;
}

// Uses a fresh context because the fixture sets 4096 itself, which would hide the default. Sizes
// are clamped to 4096..65536, not refused.
TEST(MbrWriteContextLimits, MaxBufferSizeStaysInTheBridgeRange) {
  MbrWriteContext ctx;
  EXPECT_EQ(ctx.maxBufSize(), 4096u);
  ctx.setMaxBufSize(1u << 20);
  EXPECT_EQ(ctx.maxBufSize(), 65536u);
  ctx.setMaxBufSize(512);
  EXPECT_EQ(ctx.maxBufSize(), 4096u);
}

}  // namespace
