// Files the parser must refuse as a whole: it says why, keeps what it read
// before the fault, and never writes back over the file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "bridge/general_parser.h"
#include "scratch_folder.h"

namespace {

struct BadCase {
  const char* name;
  std::string content;
  const char* message;  // part of what goes to standard output
  size_t nodesKept;
};

// The multiplier is odd, so each run of 256 bytes holds every byte value once, zero and control
// bytes included. The content is the same on each run, so a failure can be repeated.
std::string garbage() {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919 + 13) & 0xFF);
  return bytes;
}

const std::string kGoodLine = "A = 1\n";

class BadInputTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInputTest, RefusedWithAReasonAndNotWrittenBack) {
  const BadCase& c = GetParam();
  ScratchFolder dir;
  const std::string path = dir.write("bad.cfg", c.content);
  GeneralParser parser;
  ::testing::internal::CaptureStdout();
  // Standard output is captured around this one call, so the text checked below comes from the
  // read alone.
  const bool ok = parser.Read_CfgFile(path);
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ok);
  // A substring search, because the table holds only the start or a part of the message; the fixed
  // prefix still has to stand directly before it.
  EXPECT_NE(said.find(std::string("GeneralParser Error: ") + c.message), std::string::npos) << said;
  EXPECT_EQ(parser.nodes().size(), c.nodesKept);
  // The failed read blocks the write. Without that, the few nodes kept would replace the whole
  // file; the next check compares the bytes on disk with the original content.
  EXPECT_EQ(parser.Write_CfgFile(path), -1);
  EXPECT_EQ(dir.read("bad.cfg"), c.content);
}

// Each content passes its limit. The large file is the 6 bytes of the good line plus kMaxFileSize,
// and it keeps 0 nodes although its first line is good, so size is judged before any line counts.
// The long line has 5 + 5000 + 1 = 5006 characters. The hexadecimal value has 2 + 258 = 260.
INSTANTIATE_TEST_SUITE_P(
    Files, BadInputTest,
    ::testing::Values(
        BadCase{"BinaryGarbage", garbage(), "The cfg file is not a text file", 0},
        BadCase{"LargerThanOneMiB", kGoodLine + std::string(GeneralParser::kMaxFileSize, ';'),
                "The cfg file is larger than 1048576 bytes.", 0},
        BadCase{"VeryLongLine", kGoodLine + "B = \"" + std::string(5000, 'b') + "\"\n",
                "Line 2 is longer than 4096 characters.", 1},
        BadCase{"HexValueOf260Characters", kGoodLine + "H = 0x" + std::string(258, 'f') + "\n",
                "Line 2: the hexadecimal value of H is 260 characters long", 1}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return info.param.name; });

TEST(BadInputTest, LimitsThemselvesAreAccepted) {
  ScratchFolder dir;
  // One character below the refused length of 260: 2 for the prefix, 249 zeros and 8 digits.
  const std::string hex = "H = 0x" + std::string(249, '0') + "12345678\n";  // 259 characters
  // The 6 characters taken off are the five before the text, S to the opening quote, and the
  // closing quote. The line is then exactly kMaxLineLength long, its newline not counted.
  const std::string longLine = "S = \"" + std::string(GeneralParser::kMaxLineLength - 6, 's') + "\"\n";
  GeneralParser parser;
  ASSERT_TRUE(parser.Read_CfgFile(dir.write("ok.cfg", hex + longLine)));
  int64_t h = 0;
  ASSERT_TRUE(parser.Extract_KeyValue("H", h));
  EXPECT_EQ(h, 0x12345678);
  EXPECT_EQ(parser.nodes().size(), 2u);
}

TEST(BadInputTest, MissingFileAndFolder) {
  ScratchFolder dir;
  GeneralParser parser;
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(parser.Read_CfgFile(dir.file("none.cfg")));
  // The whole output is compared here, so a missing file must produce this one line and nothing
  // else.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "GeneralParser Error: Open cfg file failed.\n");
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(parser.Read_CfgFile(dir.path()));  // opens, then the read fails
  // 21 is EISDIR on Linux. The system's own text and the error code both have to reach the output.
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("Is a directory\nError Code: generic:21\n"), std::string::npos);
}

TEST(BadInputTest, ASuccessfulReadAllowsWritingAgain) {
  ScratchFolder dir;
  GeneralParser parser;
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(parser.Read_CfgFile(dir.file("none.cfg")));
  ::testing::internal::GetCapturedStdout();
  // The block after a failed read covers any target, even a path that was never read. The
  // successful read below lifts it for the same parser object.
  EXPECT_EQ(parser.Write_CfgFile(dir.file("out.cfg")), -1);
  ASSERT_TRUE(parser.Read_CfgFile(dir.write("good.cfg", kGoodLine)));
  EXPECT_EQ(parser.Write_CfgFile(dir.file("out.cfg")), 0);
}

// A byte list grows when written (pieces of one digit become two), so a
// line can come out longer than any line the parser accepts.
TEST(BadInputTest, NeverWritesALineItCouldNotReadBack) {
  ScratchFolder dir;
  const std::string before = "S = \"short\" ; the rest of the line stays\n";
  const std::string path = dir.write("grow.cfg", before);
  GeneralParser parser;
  ASSERT_TRUE(parser.Read_CfgFile(path));
  // The setter accepts this text, since it sees only the value. The new line up to its closing
  // quote would be 4 characters under the limit; the kept tail of 29 characters takes it 25 over,
  // and only the write can notice that.
  ASSERT_TRUE(parser.Set_ParserNode("S", std::string(GeneralParser::kMaxLineLength - 10, 'x')));
  EXPECT_EQ(parser.Write_CfgFile(path), -1);
  EXPECT_EQ(dir.read("grow.cfg"), before);
}

TEST(ParserWriteTest, FailureLeavesNothingBehind) {
  ScratchFolder dir;
  GeneralParser parser;
  ASSERT_TRUE(parser.Read_CfgFile(dir.write("a.cfg", kGoodLine)));
  EXPECT_EQ(parser.Write_CfgFile(dir.file("no-such-folder/a.cfg")), -1);
  EXPECT_EQ(parser.Write_CfgFile(dir.path()), -1);  // a folder cannot be replaced by a file
  // The listing proves that neither failed write left a partial or temporary file in the folder.
  EXPECT_EQ(dir.listing(), "a.cfg\n");
}

TEST(ParserWriteTest, ReplacementKeepsPermissionsAndLeavesNoTemporaryFile) {
  ScratchFolder dir;
  const std::string path = dir.write("a.cfg", kGoodLine);
  // A mode set explicitly, so the check does not depend on the umask of the machine running the
  // test.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  GeneralParser parser;
  ASSERT_TRUE(parser.Read_CfgFile(path));
  ASSERT_TRUE(parser.Set_ParserNode("A", int64_t{2}));
  ASSERT_EQ(parser.Write_CfgFile(path), 0);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask removes the file type bits, which st_mode carries next to the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.listing(), "a.cfg\n");
  EXPECT_EQ(dir.read("a.cfg"), "A = 2\n");
}

}  // namespace
