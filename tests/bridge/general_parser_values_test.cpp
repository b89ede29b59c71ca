// How a value text is classified, what it stores and how it is written
// back: one table row per case that once hid (or could hide) a fault.
#include <gtest/gtest.h>

#include <climits>

#include "bridge/general_parser.h"
#include "scratch_folder.h"

namespace {

struct ValueCase {
  const char* value;
  ValueKind kind;
  int64_t number;
  std::vector<uint8_t> bytes;
  const char* text;
  const char* written;  // the value's normal form, written when a rewrite changes it
};

class ValueKindTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueKindTest, ReadsAndWritesBack) {
  const ValueCase& c = GetParam();
  ScratchFolder dir;
  const std::string path = dir.write("v.cfg", std::string("X = ") + c.value + "\n");
  GeneralParser parser;
  ASSERT_TRUE(parser.Read_CfgFile(path));
  ASSERT_EQ(parser.nodes().size(), 1u);
  const ParserNode& node = parser.nodes()[0];
  EXPECT_EQ(node.kind, c.kind);
  EXPECT_EQ(node.number, c.number);
  EXPECT_EQ(node.bytes, c.bytes);
  EXPECT_EQ(node.text, c.text);
  // Unchanged, the line is written back as it stood.
  ASSERT_EQ(parser.Write_CfgFile(path), 0);
  EXPECT_EQ(dir.read("v.cfg"), std::string("X = ") + c.value + "\n");
  // The normal form reads back to the same value (a word to the same truth).
  GeneralParser normal;
  ASSERT_TRUE(normal.Read_CfgFile(dir.write("n.cfg", std::string("X = ") + c.written + "\n")));
  ASSERT_EQ(normal.nodes().size(), 1u);
  EXPECT_EQ(normal.nodes()[0].kind, c.kind);
  EXPECT_EQ(normal.nodes()[0].number, c.number);
  EXPECT_EQ(normal.nodes()[0].bytes, c.bytes);
  if (c.kind != NODE_BOOL) {
    EXPECT_EQ(normal.nodes()[0].text, c.text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ValueKindTest,
    ::testing::Values(
        // Text outside the outer quotes is dropped; inner quotes stay.
        ValueCase{"x \"a b\" y", NODE_STRING, 0, {}, "a b", "\"a b\""},
        ValueCase{"\"a\"b\"", NODE_STRING, 0, {}, "a\"b", "\"a\"b\""},
        ValueCase{"\"0x12ab\"", NODE_STRING, 0, {}, "0x12ab", "\"0x12ab\""},
        ValueCase{"\"y\"", NODE_STRING, 0, {}, "y", "\"y\""},
        // A byte list needs two pieces; every piece keeps its low byte.
        ValueCase{"01 02 ff", NODE_BYTES, 0, {0x01, 0x02, 0xff}, "", "01 02 ff "},
        ValueCase{"0x12 34", NODE_BYTES, 0, {0x12, 0x34}, "", "12 34 "},
        ValueCase{"1234 56", NODE_BYTES, 0, {0x34, 0x56}, "", "34 56 "},
        ValueCase{"01    02", NODE_BYTES, 0, {0x01, 0x02}, "", "01 02 "},
        ValueCase{"AB cd", NODE_BYTES, 0, {0xab, 0xcd}, "", "ab cd "},
        ValueCase{"01", NODE_DEC, 1, {}, "", "1"},
        // Hexadecimal: only the last eight digits count; a bad digit gives 0.
        ValueCase{"0x12ab", NODE_HEX, 0x12ab, {}, "", "0x12ab"},
        ValueCase{"0x123456789", NODE_HEX, 0x23456789, {}, "", "0x23456789"},
        ValueCase{"0xffffffff", NODE_HEX, 0xffffffffLL, {}, "", "0xffffffff"},
        ValueCase{"0x12G", NODE_HEX, 0, {}, "", "0x0"},
        ValueCase{"0x0", NODE_HEX, 0, {}, "", "0x0"},
        ValueCase{"0X1F", NODE_HEX, 0x1f, {}, "", "0x1f"},
        ValueCase{"0x10 zz", NODE_HEX, 0x10, {}, "", "0x10"},
        // Decimal: read from the start of the text, saturating.
        ValueCase{"1.5", NODE_DEC, 1, {}, "", "1"},
        ValueCase{"-5", NODE_DEC, -5, {}, "", "-5"},
        ValueCase{"rev2", NODE_DEC, 0, {}, "", "0"},
        ValueCase{".5", NODE_DEC, 0, {}, "", "0"},
        ValueCase{"99999999999999999999", NODE_DEC, LLONG_MAX, {}, "", "9223372036854775807"},
        ValueCase{"-99999999999999999999", NODE_DEC, LLONG_MIN, {}, "", "-9223372036854775808"},
        // Words keep their style; a word that only contains y/n is false.
        ValueCase{"Yes", NODE_BOOL, 1, {}, "yes", "yes"},
        ValueCase{"Y", NODE_BOOL, 1, {}, "y", "y"},
        ValueCase{"N", NODE_BOOL, 0, {}, "n", "n"},
        ValueCase{"ON", NODE_BOOL, 1, {}, "on", "on"},
        ValueCase{"off", NODE_BOOL, 0, {}, "off", "off"},
        ValueCase{"TRUE", NODE_BOOL, 1, {}, "true", "true"},
        ValueCase{"Enable", NODE_BOOL, 0, {}, "enable", "false"},
        ValueCase{"yes please", NODE_BOOL, 0, {}, "yes please", "false"}));

// Values that match no rule are dropped, with the comments above them.
TEST(ValueKindTest, UnmatchedValuesAreDropped) {
  ScratchFolder dir;
  for (const char* value : {"ABC", "", "\"", "y\"", "x\"z"}) {
    const std::string path = dir.write("v.cfg", std::string("; above\nX = ") + value + "\nA = 1\n");
    GeneralParser parser;
    ASSERT_TRUE(parser.Read_CfgFile(path)) << value;
    ASSERT_EQ(parser.nodes().size(), 1u) << value;
    EXPECT_EQ(parser.nodes()[0].key, "A");
    EXPECT_TRUE(parser.nodes()[0].comments.empty()) << value;
  }
}

}  // namespace
