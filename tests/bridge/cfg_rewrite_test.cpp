// Advancing the serial and saving values rewrite a .cfg line by line: the
// lines whose values changed, and no other byte of the file.
#include <gtest/gtest.h>

#include "bridge/general_parser.h"
#include "bridge/pg.h"
#include "scratch_folder.h"

namespace {

struct AdvanceCase {
  const char* name;
  std::string before;
  std::string after;  // the file's bytes after one advance
};

class SerialAdvanceRewriteTest : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(SerialAdvanceRewriteTest, OnlyTheSerialLineChanges) {
  const AdvanceCase& c = GetParam();
  ScratchFolder dir;
  const std::string path = dir.write("line.cfg", c.before);
  ASSERT_EQ(PG().write_inc_serial_str(path, 1), 0);
  EXPECT_EQ(dir.read("line.cfg"), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SerialAdvanceRewriteTest,
    ::testing::Values(
        AdvanceCase{"InlineCommentAndLastCommentKept",
                    "; station 3\nSERIAL = \"KX5530+000001\" ; next serial\nVID = 0x1234\n; end of file\n",
                    "; station 3\nSERIAL = \"KX5530+000002\" ; next serial\nVID = 0x1234\n; end of file\n"},
        AdvanceCase{"UnknownAndUnusableLinesKept",
                    "NOTE = keep this line\nPRODUCT = KX5530 NVMe bridge\nSERIAL = \"SN+0x00ff\"\n"
                    "# a note without equals\nEMPTY =\nFLAGS = 01 02 ff\n",
                    "NOTE = keep this line\nPRODUCT = KX5530 NVMe bridge\nSERIAL = \"SN+0x0100\"\n"
                    "# a note without equals\nEMPTY =\nFLAGS = 01 02 ff\n"},
        AdvanceCase{"WindowsLineEndsAndSpacing",
                    "VID   =   0x1234\r\nSERIAL=\"A+9\"\r\nLED = yes\r\n",
                    "VID   =   0x1234\r\nSERIAL=\"A+0\"\r\nLED = yes\r\n"},
        AdvanceCase{"TabsAndTextAroundTheQuotes",
                    "SERIAL =\t\"AB+0099\"\t; tab\n", "SERIAL =\t\"AB+0100\"\t; tab\n"},
        AdvanceCase{"ByteOrderMarkAndNoLastLineEnd",
                    "\xEF\xBB\xBFSERIAL = \"SN+0001\"\nPID = 0x5530",
                    "\xEF\xBB\xBFSERIAL = \"SN+0002\"\nPID = 0x5530"},
        AdvanceCase{"OnlyTheFirstOfDuplicateKeys",
                    "SERIAL = \"X+1\"\nSERIAL = \"Y+1\"\n", "SERIAL = \"X+2\"\nSERIAL = \"Y+1\"\n"},
        AdvanceCase{"NumbersBytesAndWordsKeepTheirSpelling",
                    "BCDDEVICE = 0X0100\nU2PHY = 01 10 20\nDISK_HOTPLUG = Yes\nSERIAL = \"S+07\"\nLED = 007\n",
                    "BCDDEVICE = 0X0100\nU2PHY = 01 10 20\nDISK_HOTPLUG = Yes\nSERIAL = \"S+08\"\nLED = 007\n"}),
    [](const ::testing::TestParamInfo<AdvanceCase>& info) { return info.param.name; });

// The panel's save sets numbers and texts; what stands after a number is
// kept while the line still reads as the new value, else the value is
// written alone.
TEST(ValueRewriteTest, SetValuesKeepWhatSurroundsThemWhenItReadsTheSame) {
  ScratchFolder dir;
  const std::string path = dir.write("p.cfg",
                                     "VID = 0x1234 ; vendor\r\n"
                                     "PID = 0x12 ab cd\n"
                                     "BCDDEVICE = 256\n"
                                     "PRODUCT = x \"old\" y\n"
                                     "HOTPLUG = no\n");
  GeneralParser parser;
  ASSERT_TRUE(parser.Read_CfgFile(path));
  ASSERT_TRUE(parser.Set_ParserNode("VID", int64_t{0x1a2b}));
  ASSERT_TRUE(parser.Set_ParserNode("BCDDEVICE", int64_t{257}));
  ASSERT_TRUE(parser.Set_ParserNode("PRODUCT", std::string("new \"q\"")));
  ASSERT_TRUE(parser.Set_ParserNode("HOTPLUG", int64_t{1}));
  ASSERT_EQ(parser.Write_CfgFile(path), 0);
  EXPECT_EQ(dir.read("p.cfg"),
            "VID = 0x1a2b ; vendor\r\n"
            "PID = 0x12 ab cd\n"
            "BCDDEVICE = 257\n"
            "PRODUCT = x \"new \"q\"\" y\n"
            "HOTPLUG = yes\n");
  // A second write from the same parser finds its lines in the file as the
  // first one left it (the product line grew).
  ASSERT_TRUE(parser.Set_ParserNode("HOTPLUG", int64_t{0}));
  ASSERT_EQ(parser.Write_CfgFile(path), 0);
  EXPECT_EQ(dir.read("p.cfg"),
            "VID = 0x1a2b ; vendor\r\n"
            "PID = 0x12 ab cd\n"
            "BCDDEVICE = 257\n"
            "PRODUCT = x \"new \"q\"\" y\n"
            "HOTPLUG = no\n");

  GeneralParser reread;
  ASSERT_TRUE(reread.Read_CfgFile(path));
  std::string product;
  ASSERT_TRUE(reread.Extract_KeyValue("PRODUCT", product));
  EXPECT_EQ(product, "new \"q\"");
}

TEST(ValueRewriteTest, AValueThatWouldReadDifferentlyIsWrittenAlone) {
  ScratchFolder dir;
  // "0x12 ab" with the old text kept would read as a byte list.
  const std::string path = dir.write("p.cfg", "LED = 5 ab\nPID = 0x1 ; c\n");
  GeneralParser parser;
  ASSERT_TRUE(parser.Read_CfgFile(path));
  ASSERT_TRUE(parser.Set_ParserNode("LED", int64_t{0x12}));
  ASSERT_TRUE(parser.Set_ParserNode("PID", int64_t{0x5530}));
  ASSERT_EQ(parser.Write_CfgFile(path), 0);
  EXPECT_EQ(dir.read("p.cfg"), "LED = 18\nPID = 0x5530 ; c\n");
}

}  // namespace
