// Placement of the password in the two kinds of parameter block.
#include <gtest/gtest.h>

#include <cstring>

#include "opal/opal_param_block.h"

namespace {

// Copies the characters without the terminating zero, since the length is kept separately. The
// text must fit into p.bytes.
OpalPassword password(const char* text) {
  OpalPassword p;
  p.length = static_cast<uint8_t>(std::strlen(text));
  std::memcpy(p.bytes.data(), text, p.length);
  return p;
}

// Six characters from byte 2 end at byte 7, so zero fill is expected from 8 on.
TEST(OpalParamBlock, PwdBlockHasLengthAtByte1AndPasswordFrom2) {
  const auto block = makePwdBlock(password("secret"), 36);
  ASSERT_EQ(block.size(), 36u);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[1], 6);
  EXPECT_EQ(std::memcmp(block.data() + 2, "secret", 6), 0);
  for (size_t i = 8; i < block.size(); ++i) EXPECT_EQ(block[i], 0) << i;
}

// The same password sits 8 bytes further back than in the other block, so it ends at byte 15.
TEST(OpalParamBlock, AuthBlockHasLengthAtByte9AndPasswordFrom10) {
  const auto block = makeAuthBlock(password("secret"), 72);
  ASSERT_EQ(block.size(), 72u);
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(block[i], 0) << i;
  EXPECT_EQ(block[9], 6);
  EXPECT_EQ(std::memcmp(block.data() + 10, "secret", 6), 0);
  for (size_t i = 16; i < block.size(); ++i) EXPECT_EQ(block[i], 0) << i;
}

// With all 32 characters the password ends at byte 34 of 36 in one block and at byte 42 of 52 in
// the other; neither may cut it short.
TEST(OpalParamBlock, FullLengthPasswordFillsItsField) {
  const OpalPassword p = password("0123456789abcdef0123456789ABCDEF");
  const auto pwd = makePwdBlock(p, 36);
  EXPECT_EQ(pwd[1], 32);
  EXPECT_EQ(std::memcmp(pwd.data() + 2, p.bytes.data(), 32), 0);
  const auto auth = makeAuthBlock(p, 52);
  EXPECT_EQ(auth[9], 32);
  EXPECT_EQ(std::memcmp(auth.data() + 10, p.bytes.data(), 32), 0);
}

}  // namespace
