// Reading the drive facts: the MSID answer with its length checked, and the
// discovery flags that say whether MBR shadowing is in effect.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "opal/ssd_info.h"

namespace {

struct MsidCase {
  uint8_t length;
  bool ok;
};

TEST(DecodeMsidBlock, AcceptsUpTo32BytesAndRefusesLonger) {
  // A length of 33 would still fit the 36-byte block (bytes 2 to 34), so its refusal tests the
  // limit of 32, not the block's end.
  for (const MsidCase c : {MsidCase{0, true}, {1, true}, {32, true}, {33, false}, {255, false}}) {
    std::array<uint8_t, 36> block{};
    block[1] = c.length;
    for (int i = 2; i < 36; ++i) block[i] = uint8_t(i);
    OpalPassword msid;
    // The stale length of 9 must be overwritten either way: by the decoded length, or by 0 on
    // refusal.
    msid.length = 9;
    EXPECT_EQ(decodeMsidBlock(block.data(), &msid), c.ok) << int(c.length);
    if (c.ok) {
      ASSERT_EQ(msid.length, c.length);
      EXPECT_EQ(std::memcmp(msid.bytes.data(), block.data() + 2, c.length), 0);
      for (size_t i = c.length; i < msid.bytes.size(); ++i) EXPECT_EQ(msid.bytes[i], 0);
    } else {
      EXPECT_EQ(msid.length, 0);
    }
  }
}

struct FlagsCase {
  uint8_t flags;
  bool enabled;
};

TEST(MbrShadowEnabled, NeedsEnabledWithoutTheExcludingFlags) {
  // Bit 0x10 must be set and bits 0x04 and 0x08 clear: 0xF3 passes, 0x14 and 0x18 do not.
  const FlagsCase cases[] = {
      {0x00, false}, {0x03, false}, {0x10, true},  {0x13, true},  {0x33, true},
      {0x14, false}, {0x18, false}, {0x1C, false}, {0xEF, false}, {0xF3, true},
  };
  for (const FlagsCase& c : cases) EXPECT_EQ(mbrShadowEnabled(c.flags), c.enabled) << int(c.flags);
}

}  // namespace
