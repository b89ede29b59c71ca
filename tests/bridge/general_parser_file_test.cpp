// The file around the values: comments, dropped lines, line splitting,
// duplicate keys, lookups and setters.
#include <gtest/gtest.h>

#include "bridge/general_parser.h"
#include "scratch_folder.h"

namespace {

// The nodes text is compared with the output of nodesRead, so it must follow that function's
// format exactly.
struct FileCase {
  const char* name;
  const char* in;
  const char* nodes;  // what was read: comments above each node, then "key = value"
};

// Gives each value a form that shows its kind where it matters: strings get quotes, so the text 7
// and the number 7 differ. Bytes and numbers are shown in decimal, hexadecimal ones too, so 0x12ab
// appears as 4779.
std::string valueOf(const ParserNode& node) {
  switch (node.kind) {
    case NODE_STRING:
      return '"' + node.text + '"';
    case NODE_BOOL:
      return node.text;
    case NODE_BYTES: {
      std::string text;
      for (uint8_t b : node.bytes) text += (text.empty() ? "" : " ") + std::to_string(b);
      return text;
    }
    default:
      return std::to_string(node.number);
  }
}

// A blank line above a node is stored as an empty comment and appears here as a bare newline.
// Comments after the last node belong to no node and do not appear at all.
std::string nodesRead(const GeneralParser& parser) {
  std::string text;
  for (const ParserNode& node : parser.nodes()) {
    for (const std::string& comment : node.comments) text += comment + "\n";
    text += node.key + " = " + valueOf(node) + "\n";
  }
  return text;
}

class FileShapeTest : public ::testing::TestWithParam<FileCase> {};

// How lines are read; and a file written back without a changed value is
// the file as it was, byte for byte.
TEST_P(FileShapeTest, ReadsTheLinesAndWritesTheFileBackUnchanged) {
  ScratchFolder dir;
  const std::string path = dir.write("f.cfg", GetParam().in);
  GeneralParser parser;
  ASSERT_TRUE(parser.Read_CfgFile(path));
  // This sees only the nodes; the byte comparison at the end also covers what they leave out, such
  // as dropped lines, tail comments and CR characters.
  EXPECT_EQ(nodesRead(parser), GetParam().nodes);
  ASSERT_EQ(parser.Write_CfgFile(path), 0);
  EXPECT_EQ(dir.read("f.cfg"), GetParam().in);
}

// A dropped line takes the comments gathered so far with it: the line "KEY =" removes "; c1", and
// the next node starts with an empty list. An indented semicolon does not start a comment, so such
// a line is dropped when it has no equals sign and becomes a key named ";A" when it has one. Only
// spaces are trimmed, so the key of "B\t= 8" keeps its tab.
INSTANTIATE_TEST_SUITE_P(
    Lines, FileShapeTest,
    ::testing::Values(
        FileCase{"CommentsStayWhereTheyStood", "; a\n\nA = 1\n; b\nB = 2\n; tail\n\n",
                 "; a\n\nA = 1\n; b\nB = 2\n"},
        FileCase{"DroppedLinesTakeTheirComments", "; c1\nKEY =\n; c2\nNOEQ\n; c3\nA = 1\n",
                 "; c3\nA = 1\n"},
        FileCase{"IndentedSemicolonIsNoComment", "; c\n  ; text\nA = 1\n", "A = 1\n"},
        FileCase{"IndentedSemicolonKeyStaysAKey", "  ;A = 1\n", ";A = 1\n"},
        FileCase{"LeadingEqualsSkipped", "==A = 1\n", "A = 1\n"},
        FileCase{"FurtherEqualsBelongToTheValue", "S = \"a=b\"\n", "S = \"a=b\"\n"},
        FileCase{"SpacesTrimmedTabsKept", "  A   =   7  \nB\t= 8\n", "A = 7\nB\t = 8\n"},
        FileCase{"CrLfLines", "; c\r\n\r\nA = 1\r\n", "; c\n\nA = 1\n"},
        FileCase{"ValueEndsAtCr", "A = 5\rjunk\n", "A = 5\n"},
        FileCase{"LastLineWithoutNewline", "A = 1\nB = 2", "A = 1\nB = 2\n"},
        FileCase{"DuplicateKeysKept", "A = 1\nA = 2\n", "A = 1\nA = 2\n"},
        FileCase{"ByteOrderMarkIsNoPartOfTheKey", "\xEF\xBB\xBFVID = 0x12ab\n", "VID = 4779\n"},
        FileCase{"EmptyFile", "", ""}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

class ParserLookupTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so a value set in one test is not seen by the next. D
  // stands twice in the file to show which of two equal keys is used.
  void SetUp() override {
    path_ = dir_.write("l.cfg",
                       "S = \"text\"\nB = 01 02\nH = 0x10\nD = 5\nW = yes\nD = 6\n");
    ASSERT_TRUE(parser_.Read_CfgFile(path_));
  }
  ScratchFolder dir_;
  std::string path_;
  GeneralParser parser_;
};

TEST_F(ParserLookupTest, ExtractOnlyFromTheMatchingKind) {
  // The three variables start with values that no check expects, so a call that leaves its output
  // untouched cannot pass by chance.
  std::string s = "stale";
  std::vector<uint8_t> b{9};
  int64_t n = -1;
  EXPECT_TRUE(parser_.Extract_KeyValue("S", s));
  EXPECT_EQ(s, "text");
  EXPECT_FALSE(parser_.Extract_KeyValue("D", s));
  // A failed extraction clears the output rather than leaving the text of the previous call in it.
  // The byte list below follows the same rule.
  EXPECT_EQ(s, "");
  EXPECT_TRUE(parser_.Extract_KeyValue("B", b));
  EXPECT_EQ(b, (std::vector<uint8_t>{1, 2}));
  EXPECT_FALSE(parser_.Extract_KeyValue("S", b));
  EXPECT_TRUE(b.empty());
  // A number is there for every kind: 0 for strings and byte lists.
  EXPECT_TRUE(parser_.Extract_KeyValue("S", n));
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(parser_.Extract_KeyValue("W", n));
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(parser_.Extract_KeyValue("D", n));
  EXPECT_EQ(n, 5);  // the first of duplicate keys
  EXPECT_FALSE(parser_.Extract_KeyValue("s", n));  // case-sensitive
  EXPECT_FALSE(parser_.Extract_KeyValue("", n));
}

// Each case tries one setter on one kind. Text is accepted for strings alone, numbers for
// hexadecimal, decimal and yes/no values; byte lists refuse both, and an unknown key is not added.
TEST_F(ParserLookupTest, SettersNeverChangeKindsOrAddKeys) {
  struct SetCase {
    const char* key;
    bool asText;
    bool accepted;
  };
  const SetCase cases[] = {
      {"S", true, true},   {"S", false, false}, {"H", false, true}, {"D", false, true},
      {"W", false, true},  {"B", false, false}, {"B", true, false}, {"D", true, false},
      {"NEW", true, false}, {"NEW", false, false},
  };
  for (const SetCase& c : cases) {
    // The argument type selects the overload: std::string for text, int64_t for a number.
    const bool ok = c.asText ? parser_.Set_ParserNode(c.key, std::string("v"))
                             : parser_.Set_ParserNode(c.key, int64_t{0});
    EXPECT_EQ(ok, c.accepted) << c.key << (c.asText ? " text" : " number");
  }
  ASSERT_EQ(parser_.Write_CfgFile(path_), 0);
  // Every changed value keeps its own notation: 0 becomes 0x0 for H, 0 for D and "no" for W, which
  // was "yes". Only the first D changes, and the refused calls leave the line of B as it was.
  EXPECT_EQ(dir_.read("l.cfg"), "S = \"v\"\nB = 01 02\nH = 0x0\nD = 0\nW = no\nD = 6\n");
}

TEST_F(ParserLookupTest, TextWithLineBreakIsRefused) {
  // It would turn into a line of its own, for example another SERIAL.
  EXPECT_FALSE(parser_.Set_ParserNode("S", std::string("x\"\nSERIAL = \"y")));
  // A carriage return alone is refused as well, because the parser ends a value there and would
  // lose the rest on the next read.
  EXPECT_FALSE(parser_.Set_ParserNode("S", std::string("x\ry")));
  std::string s;
  // A refused text must leave the old value in place, not a shortened or partly replaced one.
  ASSERT_TRUE(parser_.Extract_KeyValue("S", s));
  EXPECT_EQ(s, "text");
}

}  // namespace
