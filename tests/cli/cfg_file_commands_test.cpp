// batchline-cli's configuration file commands and flash-size, run as a
// user would.
#include <gtest/gtest.h>

#include "cli_process.h"
#include "scratch_folder.h"

namespace {

// Qt compares and prints QString while ScratchFolder and the case table use std::string, so paths
// pass through here.
QString q(const std::string& s) { return QString::fromStdString(s); }

// One run of cfg serial-next. The options go after the file path on the command line, and out is
// compared only when exitCode is 0, so failing rows leave it empty. cfgAfter is compared in both
// outcomes; a failing row repeats cfg there.
struct SerialNextCase {
  const char* name;
  std::string cfg;
  QStringList options;
  int exitCode;
  QStringList out;          // on success
  std::string cfgAfter;     // the file afterwards
};

class CliSerialNext : public ::testing::TestWithParam<SerialNextCase> {};

// Runs one row in a scratch folder of its own. Success must print the new serial in its file form
// and its device form and nothing on standard error; failure must give exactly one error line and
// leave the file as it was.
TEST_P(CliSerialNext, AdvancesTheFileAndPrintsBothForms) {
  const SerialNextCase& c = GetParam();
  ScratchFolder dir;
  const std::string path = dir.write("KX5530.cfg", c.cfg);
  const CliRun run = runCli(QStringList{"cfg", "serial-next", q(path)} + c.options);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
  if (c.exitCode == 0) {
    EXPECT_EQ(run.outLines(), c.out);
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
  } else {
    ASSERT_EQ(run.errLines().size(), 1) << run.err.toStdString();
    // Only status 1, a problem with the file itself, has to name the path. Status 2 rejects the
    // command line, so its message need not mention the file.
    if (c.exitCode == 1) {
      EXPECT_TRUE(run.err.contains(q(path))) << run.err.toStdString();
    }
  }
  // Checked on failure too, so a command that rewrites the file before it finds the error is
  // caught.
  EXPECT_EQ(dir.read("KX5530.cfg"), c.cfgAfter);
  // The whole listing is compared so that a temporary or backup copy left beside the file fails
  // the test.
  EXPECT_EQ(dir.listing(), "KX5530.cfg\n");
}

// A line ahead of SERIAL, there to show that the rewrite keeps the rest of the file.
const std::string kHeader = "; USB serial number\n";

// The counter keeps its base and width: 0x00ff + 1 gives 0x0100, and the device form drops the
// plus sign and the 0x. 0990 + 0x10 is 1006, so the step's base need not match the counter's.
// Twenty-six letters and 01234 make 31 characters, so counter 57 is cut from the device form
// entirely. NotText passes a length of 19 because a plain literal would end at its first zero
// byte; the 19 take in 16 characters of text, two zeros and the literal's terminator. 2147483648
// is one more than a signed 32-bit number holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliSerialNext,
    ::testing::Values(
        SerialNextCase{"Hexadecimal", kHeader + "SERIAL = \"SN2024+0x00ff\"\n", {}, 0,
                       {"SN2024+0x0100", "SN20240100"}, kHeader + "SERIAL = \"SN2024+0x0100\"\n"},
        SerialNextCase{"CountsDown", "SERIAL = \"SN+0002\"\n", {"--increment", "-1"}, 0,
                       {"SN+0001", "SN0001"}, "SERIAL = \"SN+0001\"\n"},
        SerialNextCase{"Steps", "SERIAL = \"SN+0990\"\n", {"--increment=0x10"}, 0,
                       {"SN+1006", "SN1006"}, "SERIAL = \"SN+1006\"\n"},
        SerialNextCase{"DeviceGetsAt31Characters", "SERIAL = \"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234+56\"\n", {}, 0,
                       {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234+57", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
                       "SERIAL = \"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234+57\"\n"},
        SerialNextCase{"ConversionErrorLeavesTheFile", "SERIAL = \"SN++0001\"\n", {}, 1, {},
                       "SERIAL = \"SN++0001\"\n"},
        SerialNextCase{"Unquoted", "SERIAL = SN+0001\n", {}, 1, {}, "SERIAL = SN+0001\n"},
        SerialNextCase{"NotText", std::string("SERIAL = \"SN+1\"\n\0\0", 19), {}, 1, {},
                       std::string("SERIAL = \"SN+1\"\n\0\0", 19)},
        SerialNextCase{"BadIncrement", "SERIAL = \"SN+0001\"\n", {"--increment", "one"}, 2, {},
                       "SERIAL = \"SN+0001\"\n"},
        SerialNextCase{"IncrementBeyond32Bits", "SERIAL = \"SN+0001\"\n", {"--increment", "2147483648"}, 2,
                       {}, "SERIAL = \"SN+0001\"\n"},
        SerialNextCase{"ExtraWord", "SERIAL = \"SN+0001\"\n", {"other.cfg"}, 2, {}, "SERIAL = \"SN+0001\"\n"}),
    [](const ::testing::TestParamInfo<SerialNextCase>& info) { return info.param.name; });

// The empty listing at the end shows that a failed read does not create the file it was asked for.
TEST(CliSerialNext, MissingFile) {
  ScratchFolder dir;
  const CliRun run = runCli({"cfg", "serial-next", q(dir.file("none.cfg"))});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.errLines(), QStringList{q("batchline-cli: cannot read " + dir.file("none.cfg"))});
  EXPECT_EQ(dir.listing(), "");
}

TEST(CliChoose, ListsTheModelsFilesInTheListsOrder) {
  // Shuffled on purpose: neither expected list follows this order, so echoing the arguments back
  // cannot pass.
  const QStringList names{"KX5530_PD.cfg", "setup.cfg", "KX5530.cfg", "KX5530B_CG.cfg", "KM3390.cfg"};
  CliRun run = runCli(QStringList{"cfg", "choose", "--model", "7"} + names);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.outLines(), (QStringList{"KX5530.cfg", "KX5530_PD.cfg", "setup.cfg"}));
  // Model 0 leaves no name out: all five come back, where model 7 dropped KM3390.cfg and
  // KX5530B_CG.cfg.
  run = runCli(QStringList{"cfg", "choose", "--model", "0"} + names);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.outLines(),
            (QStringList{"KX5530.cfg", "KM3390.cfg", "KX5530B_CG.cfg", "KX5530_PD.cfg", "setup.cfg"}));
}

// In order: no model, no file names, a model one above the 16-bit maximum 0xFFFF, and a model that
// is not a number. Each must end with status 2, one error line and no data on standard output.
TEST(CliChoose, UsageErrors) {
  const QStringList calls[] = {{"cfg", "choose", "KX5530.cfg"},
                               {"cfg", "choose", "--model", "7"},
                               {"cfg", "choose", "--model", "0x10000", "KX5530.cfg"},
                               {"cfg", "choose", "--model", "seven", "KX5530.cfg"}};
  for (const QStringList& args : calls) {
    const CliRun run = runCli(args);
    EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_EQ(run.errLines().size(), 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
  }
}

// Ids are taken in upper or lower case. The last one prints 0 and still exits with 0, so a caller
// must look at the printed size and not at the status to notice it.
TEST(CliFlashSize, SizeInKilobytes) {
  const struct {
    const char* id;
    const char* size;
  } cases[] = {{"1740ef00", "8192"}, {"8E25BF00", "512"}, {"15020100", "4096"},
               {"00271f00", "4096"}, {"1740aa00", "0"}};
  for (const auto& c : cases) {
    const CliRun run = runCli({"flash-size", c.id});
    EXPECT_EQ(run.exitCode, 0) << c.id << ": " << run.err.toStdString();
    EXPECT_EQ(run.out, QString(c.size) + "\n") << c.id;
  }
}

// An id is exactly eight hexadecimal digits with no prefix. 0x1740ef is eight characters long, so
// a check of the length alone would let it through; 1740eg00 has the right length but a letter
// outside the hexadecimal digits.
TEST(CliFlashSize, UsageErrors) {
  for (const QStringList& args : {QStringList{"flash-size"}, QStringList{"flash-size", "1740ef"},
                                  QStringList{"flash-size", "0x1740ef"}, QStringList{"flash-size", "1740eg00"},
                                  QStringList{"flash-size", "1740ef00", "00"}}) {
    const CliRun run = runCli(args);
    EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_EQ(run.errLines().size(), 1) << run.err.toStdString();
  }
}

}  // namespace
