// Values the configuration page cannot carry as the .cfg writes them are
// refused, with the file, the line and the key, before a page is built;
// values it can carry are encoded as written.
#include <gtest/gtest.h>

#include <vector>

#include "bridge/pg.h"
#include "bridge/pg_p.h"
#include "log_capture.h"
#include "sample_cfgs.h"
#include "scratch_folder.h"

namespace {

// Groups the three numbers so that a case can pass a firmware version as one value.
struct Version {
  uint32_t major, minor, patch;
};
// Stands for a firmware that is not known; the long string fields then apply.
constexpr Version kNoVersion{0, 0, 0};
constexpr Version kShortSerialFw{1, 27, 12};  // 15 serial characters
constexpr Version kLongSerialFw{1, 30, 12};   // 31 serial characters

// One value that must be refused, with the message expected for it. The message starts with the
// line number in the file, then the key.
struct RefusalCase {
  const char* name;
  std::string cfg;
  Version fw;
  std::string problem;  // after "F.cfg:"
};

// The fixture has no state; it exists so that the cases below can be handed to the test one by
// one.
class PgValueRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PgValueRefusalTest, RefusedWithFileLineAndKey) {
  const RefusalCase& c = GetParam();
  ScratchFolder dir;
  const std::string path = dir.write("F.cfg", c.cfg);
  // The full path is part of the message, so it can be completed only after the scratch file is
  // written.
  const std::string expected = path + ":" + c.problem;
  PG_p book;
  std::vector<uint8_t> page(2048, 0xEE);
  LogCapture log;
  EXPECT_EQ(book.PGParam_Encode_Buf(path, page.data(), 2048, c.fw.major, c.fw.minor, c.fw.patch), -1);
  // Exactly one entry, so the same problem must not be reported again further up the call chain.
  EXPECT_EQ(log.count(expected), 1u) << log.joined();
  EXPECT_EQ(page, std::vector<uint8_t>(2048, 0xEE));  // no page built
  // check_cfg returns the same message the encoder logs, without needing a page. A new PG is used,
  // so the check depends on no earlier read. The last argument is false because a missing serial
  // is not the point here.
  EXPECT_EQ(PG().check_cfg(path, c.fw.major, c.fw.minor, c.fw.patch, false), expected);
}

// A value is refused when the page would hold something else. CUSTOMIZED_FEATURE has 8 bytes, but
// the number reader keeps 32 bits, so 0x123456789 would become 0x23456789. For U2PHY a count of 2
// needs 1 + 2 * 2 = 5 bytes and the list has 3. A serial is measured without its markers: 14
// characters and "000001" make 20, more than the 15 of the older firmware. The lambda turns each
// name into the test's name, so names must be unique and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Values, PgValueRefusalTest,
    ::testing::Values(
        RefusalCase{"QuotedNumber", "VID = \"0x1234\"\n", kNoVersion,
                    "1: VID: \"0x1234\" is not a number (decimal, 0x hexadecimal or a yes/no word)"},
        RefusalCase{"HexTooWide", "; vendor\n\nVID = 0x123456789\n", kNoVersion,
                    "3: VID: 0x123456789 does not fit 2 bytes"},
        RefusalCase{"DecimalTooLarge", "U2_MAXPWR = 99999\n", kNoVersion, "1: U2_MAXPWR: 99999 does not fit 1 byte"},
        RefusalCase{"NegativeBelowTheField", "PINMUX1 = -2147483649\n", kNoVersion,
                    "1: PINMUX1: -2147483649 does not fit 4 bytes"},
        RefusalCase{"WordThatIsNoYesOrNo", "DISK_HOTPLUG = Enable\n", kNoVersion,
                    "1: DISK_HOTPLUG: Enable is not a number (decimal, 0x hexadecimal or a yes/no word)"},
        RefusalCase{"Fraction", "LED = 1.5\n", kNoVersion,
                    "1: LED: 1.5 is not a number (decimal, 0x hexadecimal or a yes/no word)"},
        RefusalCase{"WiderThanTheReaderReads", "CUSTOMIZED_FEATURE = 0x123456789\n", kNoVersion,
                    "1: CUSTOMIZED_FEATURE: 0x123456789 would be programmed as 0x23456789; write the number alone"},
        RefusalCase{"WordWithTextAfterIt", "DISK_HOTPLUG = yes ; on\n", kNoVersion,
                    "1: DISK_HOTPLUG: yes ; on would be programmed as 0x0; write the number alone"},
        RefusalCase{"SerialCutOffMidValue", "VID = 0x1234\nSERIAL = \"KX5530+0000", kNoVersion,
                    "2: SERIAL: \"KX5530+0000 is not text in double quotes"},
        RefusalCase{"UnquotedProduct", "PRODUCT = KX5530 NVMe bridge\n", kNoVersion,
                    "1: PRODUCT: KX5530 NVMe bridge is not text in double quotes"},
        RefusalCase{"SerialLongerThanOldFirmwareKeeps", "SERIAL = \"KX5530ABCDEFGH+000001\"\n", kShortSerialFw,
                    "1: SERIAL: the serial number KX5530ABCDEFGH000001 has 20 characters; the device's field "
                    "holds 15 and a cut serial would repeat on every device"},
        RefusalCase{"SerialLongerThanNewFirmwareKeeps", "SERIAL = \"ABCDEFGHIJKLMNOPQRSTUVWXYZ+0x000001\"\n",
                    kLongSerialFw,
                    "1: SERIAL: the serial number ABCDEFGHIJKLMNOPQRSTUVWXYZ000001 has 32 characters; the "
                    "device's field holds 31 and a cut serial would repeat on every device"},
        RefusalCase{"SingleByteForAList", "CUSTOMIZED_LED = 01\n", kNoVersion,
                    "1: CUSTOMIZED_LED: 01 is not a list of bytes (two hexadecimal digits each)"},
        RefusalCase{"PieceThatIsNoByte", "U3PHY = 01 100 20 30\n", kNoVersion,
                    "1: U3PHY: 100 is not a byte (two hexadecimal digits)"},
        RefusalCase{"CountByteDisagrees", "U2PHY = 02 10 20\n", kNoVersion,
                    "1: U2PHY: the count byte announces 2 entries of 2 bytes (5 bytes with the count), the "
                    "list has 3"},
        RefusalCase{"MoreBytesThanTheField",
                    "CDROM_CFG = 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n", kNoVersion,
                    "1: CDROM_CFG: 16 bytes, the page holds 15"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A value that must pass, with the bytes it gives; the rest of the page is expected to be zero.
struct AcceptedCase {
  const char* name;
  std::string cfg;
  Version fw;
  std::vector<uint8_t> pageStart;  // the page's first records
};

// Kept apart from the refusal fixture because its parameter type differs.
class PgValueAcceptedTest : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(PgValueAcceptedTest, EncodedAsWritten) {
  const AcceptedCase& c = GetParam();
  ScratchFolder dir;
  const std::string path = dir.write("ok.cfg", c.cfg);
  PG_p book;
  // Starts from a non-zero filler so that the comparison also proves the tail was cleared.
  std::vector<uint8_t> page(2048, 0xEE);
  ASSERT_EQ(book.PGParam_Encode_Buf(path, page.data(), 2048, c.fw.major, c.fw.minor, c.fw.patch), 0);
  std::vector<uint8_t> expected(2048, 0);
  // Copies over a page of zeros, so the expected start must not be longer than 2048 bytes.
  std::copy(c.pageStart.begin(), c.pageStart.end(), expected.begin());
  EXPECT_EQ(page, expected);
}

// These are the near misses of the refused values. 255 and 0xFFFF just fill their fields, and
// -2147483648 is the lowest value for 4 bytes, stored as 00 00 00 80. A comment after a number is
// accepted, although one after a yes/no word is refused. The 15-character serial just fits, with a
// length byte of 0x20 = 2 + 30, while an 18-character product is cut to 15 instead of refused. The
// too wide X passes because a key outside the table is not checked.
INSTANTIATE_TEST_SUITE_P(
    Values, PgValueAcceptedTest,
    ::testing::Values(
        AcceptedCase{"ByteOrderMarkBeforeTheFirstKey", "\xEF\xBB\xBFVID = 0x1234\nPID = 0x5530\n", kNoVersion,
                     {0x03, 0x34, 0x12, 0x04, 0x30, 0x55}},
        AcceptedCase{"FieldLimitsAndComments", "VID = 0xFFFF ; vendor\nLED = +1\nU2_MAXPWR = 255 ; mA/2\n",
                     kNoVersion, {0x03, 0xFF, 0xFF, 0x09, 0x01, 0x0F, 0xFF}},
        AcceptedCase{"NegativeNumbersAsTwosComplement", "DISK_HOTPLUG = -1\nPINMUX1 = -2147483648\n", kNoVersion,
                     {0x08, 0xFF, 0x0A, 0x00, 0x00, 0x00, 0x80}},
        AcceptedCase{"YesNoWordsAnyCase", "DISK_HOTPLUG = Yes\nLED = OFF\n", kNoVersion,
                     {0x08, 0x01, 0x09, 0x00}},
        AcceptedCase{"SerialThatFitsOldFirmware", "SERIAL = \"KX5530ABC+000001\"\n", kShortSerialFw,
                     {0x07, 0x20, 0x03, 'K', 0, 'X', 0, '5', 0, '5', 0, '3', 0, '0', 0, 'A', 0, 'B', 0, 'C', 0,
                      '0', 0, '0', 0, '0', 0, '0', 0, '0', 0, '1', 0}},
        AcceptedCase{"LongProductIsCutForOldFirmwareOnly", "PRODUCT = \"KX5530 NVMe bridge\"\n", Version{1, 19, 0},
                     {0x05, 0x20, 0x03, 'K', 0, 'X', 0, '5', 0, '5', 0, '3', 0, '0', 0, ' ', 0, 'N', 0, 'V', 0,
                      'M', 0, 'e', 0, ' ', 0, 'b', 0, 'r', 0, 'i', 0}},
        AcceptedCase{"ByteListsWithinTheirFields", "U2PHY = 01 10 20\nCUSTOMIZED_LED = 0x01 02\n", kNoVersion,
                     {0x01, 0x01, 0x10, 0x20, 0x19, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        AcceptedCase{"KeysOutsideTheBookAreNotLookedAt", "NOTE = keep this line\nX = 0x123456789\nPID = 1\n",
                     kNoVersion, {0x04, 0x01, 0x00}}),
    [](const ::testing::TestParamInfo<AcceptedCase>& info) { return info.param.name; });

// The last argument says whether the serial is about to be advanced. The message has no line
// number, since a missing key has no line, and an empty string means the file is accepted.
TEST(PgValueCheckTest, SerialIsRequiredOnlyWhenItIsAdvanced) {
  ScratchFolder dir;
  const std::string path = dir.write("n.cfg", "VID = 0x1234\n");
  EXPECT_EQ(PG().check_cfg(path, 0, 0, 0, true), path + ": SERIAL: missing; the serial number cannot be advanced");
  EXPECT_EQ(PG().check_cfg(path, 0, 0, 0, false), "");
}

TEST(PgValueCheckTest, EverySampleIsAcceptedForEveryFirmware) {
  // Without this an empty list of samples would let the loop pass without checking anything.
  ASSERT_FALSE(testsupport::sampleCfgNames().empty());
  for (const std::string& name : testsupport::sampleCfgNames()) {
    const std::string path = (testsupport::sampleCfgFolder() / name).string();
    // The versions cover both sides of the product limit at 1.20 and the serial limit at 1.28.11,
    // plus the case without a version. A sample therefore needs a serial of at most 15 characters,
    // not counting markers.
    for (const Version& fw : {kNoVersion, Version{1, 19, 0}, kShortSerialFw, kLongSerialFw}) {
      // Passing true also requires each sample to have a serial, which the encoding below would
      // not ask for.
      EXPECT_EQ(PG().check_cfg(path, fw.major, fw.minor, fw.patch, true), "") << name << " " << fw.minor;
      std::vector<uint8_t> page(2048);
      // Encoding must agree with the check: a file that gives no message also has to give a page.
      EXPECT_EQ(PG().PGParam_Encode_Buf(path, page.data(), 2048, fw.major, fw.minor, fw.patch), 0) << name;
    }
  }
}

}  // namespace
