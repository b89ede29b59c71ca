// The room each MBR chunk gets: header reservation, header growth with the
// offset, and the strict "less than" that marks the last chunk.
#include <gtest/gtest.h>

#include "opal/mbr_chunk_layout.h"

namespace {

// One call of mbr_chunk_layout and its expected answer: maxBuf, properties, total and offset go
// in; reserve, header, capacity and last are compared with the result. The name becomes the test's
// name.
struct LayoutCase {
  const char* name;
  uint32_t maxBuf, properties, total, offset;
  bool reserve;
  uint32_t header, capacity;
  bool last;
};

// Room of a full chunk with reservation at a given header size.
constexpr uint32_t room(uint32_t m, uint32_t header) { return m - 56 - header - 8; }

// Limits are tried on both sides. A 4096 buffer leaves 4096 - 56 - 30 - 8 = 4002 bytes, so 4002
// bytes fill it unmarked, while 4001 are marked last. Without reservation the 8 is not subtracted
// either: 65536 - 56 = 65480, which is why room() is not used there. An offset of 6000 in an image
// of 5000 must give 0, not a wrapped unsigned difference.
const LayoutCase kCases[] = {
    {"first chunk of 4096 carries 4002 bytes", 4096, 4096, 1u << 20, 0, true, 30, 4002, false},
    {"64 KiB with smaller packets reserves nothing", 65536, 32768, 1u << 20, 0, false, 0, 65480,
     false},
    {"64 KiB with equal packets reserves", 65536, 65536, 1u << 20, 0, true, 30, room(65536, 30),
     false},
    {"smaller buffer always reserves", 32768, 1024, 1u << 20, 0, true, 30, room(32768, 30), false},
    {"image of exactly one room is not marked last", 4096, 4096, 4002, 0, true, 30, 4002, false},
    {"one byte less is marked last", 4096, 4096, 4001, 0, true, 30, 4001, true},
    {"no reservation: exactly one room", 65536, 32768, 65480, 0, false, 0, 65480, false},
    {"no reservation: one byte less", 65536, 32768, 65479, 0, false, 0, 65479, true},
    {"header 30 up to offset 63", 4096, 4096, 1u << 20, 63, true, 30, room(4096, 30), false},
    {"header 31 from offset 64", 4096, 4096, 1u << 20, 64, true, 31, room(4096, 31), false},
    {"header 31 up to offset 255", 4096, 4096, 1u << 20, 255, true, 31, room(4096, 31), false},
    {"header 32 from offset 256", 4096, 4096, 1u << 20, 256, true, 32, room(4096, 32), false},
    {"header 32 up to offset 4095", 4096, 4096, 1u << 20, 4095, true, 32, room(4096, 32), false},
    {"header 34 from offset 4096", 4096, 4096, 1u << 20, 4096, true, 34, room(4096, 34), false},
    {"tail after the first chunk", 4096, 4096, 5000, 4002, true, 32, 998, true},
    {"nothing left", 4096, 4096, 5000, 5000, true, 34, 0, true},
    {"offset beyond the image gives no room", 4096, 4096, 5000, 6000, true, 34, 0, true},
    {"largest image size", 65536, 32768, 0xFFFFFFFFu, 0xFFFF0000u, false, 0, 65480, false},
};

class MbrChunkLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(MbrChunkLayoutTest, GivesRoomAndMarks) {
  const LayoutCase& c = GetParam();
  const MbrChunkLayout layout = mbr_chunk_layout(c.maxBuf, c.properties, c.total, c.offset);
  EXPECT_EQ(layout.reserve, c.reserve);
  EXPECT_EQ(layout.header, c.header);
  EXPECT_EQ(layout.capacity, c.capacity);
  EXPECT_EQ(layout.last, c.last);
}

INSTANTIATE_TEST_SUITE_P(Cases, MbrChunkLayoutTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                           // gtest accepts only letters, digits and underscores here and needs
                           // unique names, so other characters become '_'. Two case names that
                           // differ only in punctuation would collide.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           // The cast above matters because isalnum is undefined for negative char
                           // values.
                           return name;
                         });

}  // namespace
