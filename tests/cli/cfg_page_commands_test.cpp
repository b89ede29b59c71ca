// batchline-cli cfg encode / cfg decode, run as a user would.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "cli_process.h"

namespace {

// googletest builds a new fixture for each test, so every test starts with an empty folder, and
// the folder is deleted with the fixture.
class CliCfgPage : public testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& content) {
    return writeFile(dir, name, content);
  }
  // A file that cannot be opened records a failure but does not stop the test; the caller then
  // gets an empty array.
  QByteArray read(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }

  QTemporaryDir dir;
};

// The page is 2048 bytes, hence 128 lines of 16. In the first line each value follows a byte that
// marks its key and is stored low byte first: 03 then ab 12 for VID 0x12ab, 04 then 01 00 for PID
// 0x0001.
TEST_F(CliCfgPage, EncodePrintsThePageAs128LinesOf16Bytes) {
  const QString cfg = write("ids.cfg", "; ids\nVID = 0x12ab\nPID = 0x0001\n");
  const CliRun run = runCli({"cfg", "encode", cfg});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
  const QStringList lines = run.outLines();
  ASSERT_EQ(lines.size(), 128);
  // One pair and fifteen more, each after a single space: lower case only, and no space at the end
  // of a line.
  const QRegularExpression shape("^[0-9a-f]{2}( [0-9a-f]{2}){15}$");
  for (const QString& line : lines) EXPECT_TRUE(shape.match(line).hasMatch()) << line.toStdString();
  EXPECT_EQ(lines[0], "03 ab 12 04 01 00 00 00 00 00 00 00 00 00 00 00");
  // outLines drops empty parts, so the newline after the last byte has to be checked on the raw
  // output.
  EXPECT_TRUE(run.out.endsWith("00\n"));
}

// Encodes to a file and decodes that file with the same firmware version, so what is compared has
// gone through the binary page and not just through the parser.
TEST_F(CliCfgPage, EncodeToAFileThenDecodeShowsTheValues) {
  const QString cfg = write("p.cfg",
                            "VID = 0x12ab\n"
                            "SERIAL = \"SN+0x00ff\"\n"
                            "SCSI_VENDOR = \"ABC\"\n"
                            "U2PHY = 02 10 aa 11 bb\n");
  const QString page = dir.filePath("page.bin");
  CliRun run = runCli({"cfg", "encode", cfg, "--fw-version", "1.30.12", "--out", page});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // With --out the page goes to the file alone; standard output stays empty.
  EXPECT_TRUE(run.out.isEmpty());
  EXPECT_EQ(read(page).size(), 2048);

  run = runCli({"cfg", "decode", page, "--fw-version", "1.30.12"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList lines = run.outLines();
  // Decoding prints a line for every key it knows, set or not, so the line numbers below are
  // fixed. PID was not in the file and shows as n/a.
  ASSERT_EQ(lines.size(), 49);
  EXPECT_EQ(lines[0], "U2PHY : 02 10 aa 11 bb ");
  EXPECT_EQ(lines[2], "VID : 0x12ab");
  EXPECT_EQ(lines[3], "PID : n/a");
  // The page holds the device form of the serial: SN+0x00ff in the file comes back as SN00ff.
  EXPECT_EQ(lines[6], "SERIAL : \"SN00ff\"");
  // Three characters come back as eight, filled up with spaces.
  EXPECT_EQ(lines[8], "SCSI_VENDOR : \"ABC     \"");
}

// Firmware from 1.28.11 on keeps 31 serial characters, older firmware 15:
// a serial that does not fit whole is refused rather than cut (a cut one
// would lose its counter and repeat on every device).
TEST_F(CliCfgPage, TheFirmwareVersionDecidesWhetherTheSerialFits) {
  const QString cfg = write("s.cfg", "; serial\nSERIAL = \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\n");
  const QString page = dir.filePath("page.bin");
  ASSERT_EQ(runCli({"cfg", "encode", cfg, "--fw-version", "1.30.12", "--out", page}).exitCode, 0);
  CliRun run = runCli({"cfg", "decode", page, "--fw-version", "1.30.12"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.outLines().value(6), "SERIAL : \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"");

  // Without this the page from the first encode would still be there, and the last check could not
  // tell whether the refused encode had written one.
  QFile::remove(page);
  run = runCli({"cfg", "encode", cfg, "--fw-version", "1.27.12", "--out", page});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.errLines(), QStringList{"batchline-cli: " + cfg +
                                        ":2: SERIAL: the serial number ABCDEFGHIJKLMNOPQRSTUVWXYZ has 26 "
                                        "characters; the device's field holds 15 and a cut serial would "
                                        "repeat on every device"});
  EXPECT_FALSE(QFile::exists(page));
}

// Values of the wrong kind or out of their key's range: exit 1 with one
// line naming the file, the line and the key, and no page.
TEST_F(CliCfgPage, EncodeRefusesValuesThePageCannotCarry) {
  // problem is joined directly to the file's path, so it starts with the colon before the line
  // number.
  struct Case {
    const char* cfg;
    const char* problem;
  };
  // A quoted number counts as text and is refused even though its digits would fit. 0x123456789
  // needs 33 bits, so cutting it to 32 before the range check would lose its top digit, and the
  // message has to show the value as written.
  const Case cases[] = {
      {"VID = \"0x1234\"\n", ":1: VID: \"0x1234\" is not a number (decimal, 0x hexadecimal or a yes/no word)"},
      {"PID = 1\nVID = 0x123456789\n", ":2: VID: 0x123456789 does not fit 2 bytes"},
      {"U2_MAXPWR = 99999\n", ":1: U2_MAXPWR: 99999 does not fit 1 byte"},
  };
  for (const Case& c : cases) {
    const QString cfg = write("bad.cfg", c.cfg);
    const CliRun run = runCli({"cfg", "encode", cfg});
    EXPECT_EQ(run.exitCode, 1) << c.cfg;
    EXPECT_EQ(run.errLines(), QStringList{"batchline-cli: " + cfg + c.problem}) << c.cfg;
    EXPECT_TRUE(run.out.isEmpty()) << c.cfg;
  }
}

// A damaged page is still decoded: status 0 and the full 49 lines, with n/a where no value can be
// found.
TEST_F(CliCfgPage, DecodesShortAndGarbagePagesWithoutFailing) {
  QByteArray garbage(2048, '\0');
  // A fixed pattern and not random bytes, so a failure repeats. It starts 0b 30 55: each byte is
  // 37 more than the one before, modulo 256.
  for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 37 + 11) & 0xFF);
  struct Case {
    const char* name;
    QByteArray content;
    const char* vidLine;
  };
  // cut.bin ends right after the byte that introduces PID, and the VID before it must survive. In
  // short-string.bin the bytes end inside a later item, again without harm to VID.
  const Case cases[] = {
      {"cut.bin", QByteArray::fromHex("03ab1204"), "VID : 0x12ab"},
      {"short-string.bin", QByteArray::fromHex("03ab12060103"), "VID : 0x12ab"},
      {"garbage.bin", garbage, "VID : n/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = runCli({"cfg", "decode", write(c.name, c.content)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.outLines().size(), 49);
    EXPECT_EQ(run.outLines()[2], c.vidLine);
  }
}

// Status 1 is for a file that cannot be read, used or written, status 2 for a wrong command line.
// Either way there is one error line that mentions the culprit and nothing on standard output.
TEST_F(CliCfgPage, ReportsBadFilesAndBadArgumentsInOneLine) {
  const QString good = write("good.cfg", "VID = 1\n");
  const QString unusable = write("unusable.cfg", "; only words\nSCSI_VENDOR = 12\nOTHER = 1\n");
  const QString missing = dir.filePath("missing.cfg");
  struct Case {
    QStringList args;
    int exitCode;
    QString mentions;
  };
  const Case cases[] = {
      {{"cfg", "encode", missing}, 1, missing},
      {{"cfg", "encode", unusable}, 1, unusable},
      {{"cfg", "decode", missing}, 1, missing},
      {{"cfg", "decode", write("empty.bin", QByteArray())}, 1, "empty"},
      {{"cfg", "encode", good, "--out", dir.filePath("no/such/folder/page.bin")}, 1, "no/such/folder"},
      {{"cfg", "encode"}, 2, "file"},
      {{"cfg", "encode", good, good}, 2, "file"},
      {{"cfg", "encode", good, "--fw-version", "1.30"}, 2, "M.m.p"},
      {{"cfg", "encode", good, "--fw-version", "1.30.12.1"}, 2, "M.m.p"},
      {{"cfg", "decode", good, "--fw-version", "1.x.3"}, 2, "--fw-version"},
      {{"cfg", "decode", good, "--fw-version", "1.99999999999.3"}, 2, "--fw-version"},
      {{"cfg", "decode", good, "--out", "x"}, 2, "--out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun run = runCli(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    ASSERT_EQ(run.errLines().size(), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.mentions)) << run.err.toStdString();
  }
}

}  // namespace
