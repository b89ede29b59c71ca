// batchline-cli's device commands on the simulated bench.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "cli_process.h"

namespace {

// A bench whose first device is a plain disk (not of the family) before a
// bridge: list shows the bridge only, the default device is the bridge,
// and a vendor command is never sent to the disk.
TEST(CliDevice, VendorCommandsOnlyReachRecognisedBridges) {
  // Drive numbers follow the order in the bench file: the plain disk becomes PHYSICALDRIVE1 and
  // the bridge PHYSICALDRIVE2.
  QTemporaryDir dir;
  const QString bench = writeFile(dir, "bench.json", R"({"bridges": [
      {"name": "system disk", "vendor": "ATA", "product": "Samsung SSD", "product_revision": "3B6Q"},
      {"name": "bridge", "model_id": 7}]})");
  CliRun run = runCli({"--bench", bench, "list"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("\\\\.\\PHYSICALDRIVE2")) << run.out.toStdString();
  EXPECT_FALSE(run.out.contains("\\\\.\\PHYSICALDRIVE1")) << run.out.toStdString();

  run = runCli({"--bench", bench, "--trace", "read-mem", "0x20000000", "4"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // No --device here, so the read must find the bridge by itself. The trace writes one VND line
  // for each vendor command, and four bytes take a single one.
  EXPECT_EQ(run.err.count("VND "), 1) << run.err.toStdString();

  const QString disk = "\\\\.\\PHYSICALDRIVE1";
  // The files are readable, and the page has the full 2048 bytes, so the only thing left to refuse
  // these commands is the check of the device.
  const QStringList vendorCommands[] = {
      {"write-mem", "0x20000000", writeFile(dir, "data.bin", "abcd")},
      {"conf-page", "write", writeFile(dir, "page.bin", QByteArray(2048, 'x'))},
      {"efuse", "write-uuid"},
      {"identify"},
  };
  for (const QStringList& command : vendorCommands) {
    run = runCli(QStringList{"--bench", bench, "--trace", "--device", disk} + command);
    EXPECT_EQ(run.exitCode, 1) << command.join(' ').toStdString();
    // The absence of a VND line is the real proof: status 1 alone could also come from a command
    // that was sent and then failed.
    EXPECT_FALSE(run.err.contains("VND ")) << run.err.toStdString();
    // With --trace the INQUIRY is logged on standard error too, so only the program's own messages
    // are counted.
    const QStringList lines = run.errLines().filter("batchline-cli: ");
    ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
    EXPECT_EQ(lines[0], "batchline-cli: " + disk +
                            ": not a bridge of the KX5530 family (INQUIRY: ATA\tSamsung SSD\t3B6Q); "
                            "no vendor command was sent");
  }
  // A standard command goes to any device.
  run = runCli({"--bench", bench, "--device", disk, "inquiry"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("revision: 3B6Q")) << run.out.toStdString();
}

// A plain USB disk that answers INQUIRY exactly as a bridge does: with the
// bridges' USB id given, it is neither listed nor ever sent a vendor
// command, with or without --device; standard commands still reach it.
TEST(CliDevice, AUsbDiskImitatingABridgeGetsNoVendorCommandWithTheBridgesUsbIds) {
  QTemporaryDir dir;
  const QString bench = writeImitationBench(dir);
  // The bench spells the bridge's id 1A2B:5530; lower case here shows that the match ignores case.
  const QStringList ids = {"--bench", bench, "--usb-id", "1a2b:5530", "--trace"};
  CliRun run = runCli(ids + QStringList{"list"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The bridge comes first in the drive numbers although the imitation sits on the lower hub port.
  EXPECT_TRUE(run.out.contains("\\\\.\\PHYSICALDRIVE1")) << run.out.toStdString();
  EXPECT_FALSE(run.out.contains("\\\\.\\PHYSICALDRIVE2")) << run.out.toStdString();

  // The imitation answers the same INQUIRY, so the only vendor commands
  // of a list go to the bridge: as many as a list of the bridge alone.
  const QString alone = writeFile(dir, "alone.json", R"({"bridges": [{"name": "bridge", "model_id": 7}]})");
  const CliRun bridgeOnly = runCli({"--bench", alone, "--usb-id", "1a2b:5530", "--trace", "list"});
  ASSERT_EQ(bridgeOnly.exitCode, 0) << bridgeOnly.err.toStdString();
  // Comparing the two counts avoids fixing how many vendor commands a list sends to a bridge. One
  // more than that would have gone to the imitation.
  EXPECT_EQ(run.err.count("VND "), bridgeOnly.err.count("VND ")) << run.err.toStdString();

  const QString imitation = "\\\\.\\PHYSICALDRIVE2";
  // Naming the drive with --device does not get round the USB id check, neither for a command that
  // identifies nor for one that reads memory.
  for (const QStringList& command : {QStringList{"identify"}, QStringList{"read-mem", "0x20000000", "4"}}) {
    run = runCli(ids + QStringList{"--device", imitation} + command);
    EXPECT_EQ(run.exitCode, 1) << command.join(' ').toStdString();
    EXPECT_FALSE(run.err.contains("VND ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(imitation + ": not a bridge of the KX5530 family (USB id abcd:1234, not one "
                                             "of the --usb-id ids); no vendor command was sent"))
        << run.err.toStdString();
  }
  // INQUIRY is a standard command, so the USB id does not matter for it.
  run = runCli(ids + QStringList{"--device", imitation, "inquiry"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("revision: 2.02")) << run.out.toStdString();
  // Without --device the bridge is the one found.
  run = runCli(ids + QStringList{"identify"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("KX5530B")) << run.out.toStdString();

  // A dash where the colon belongs is a usage error. Were it ignored, the list would run without
  // the protection the ids give.
  run = runCli({"--bench", bench, "--usb-id", "1a2b-5530", "list"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.contains("--usb-id 1a2b-5530")) << run.err.toStdString();
}

TEST(CliDevice, TraceLinesForStandardAndVendorCommands) {
  // Every device command starts with the INQUIRY that recognises the bridge.
  // Each line ends with the device its request went to.
  const QString first = " device=\\\\.\\PHYSICALDRIVE1", third = " device=\\\\.\\PHYSICALDRIVE3";
  const QString inquiry = "SCSI 12 len=36 in buffered status=0";
  CliRun run = runCli({"--sim", "--trace", "inquiry"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Two identical lines: the first INQUIRY recognises the device, the second is the command the
  // user asked for.
  EXPECT_EQ(run.errLines(), (QStringList{inquiry + first, inquiry + first}));
  EXPECT_TRUE(run.out.contains("revision: ")) << run.out.toStdString();

  run = runCli({"--sim", "--trace", "read-mem", "0x20000000", "16"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Sixteen bytes go out as one buffered transfer, without asking for the firmware's buffer size
  // first.
  EXPECT_EQ(run.errLines(),
            (QStringList{inquiry + first, "VND E2 cmd=92 sub=00 param=0x20000000 len=16 in buffered status=0" + first}));

  // The same read at 4096 bytes still takes one command, but its transfer is direct and no longer
  // buffered.
  run = runCli({"--sim", "--trace", "read-mem", "0x20000000", "4096"});
  EXPECT_EQ(run.errLines(),
            (QStringList{inquiry + first, "VND E2 cmd=92 sub=00 param=0x20000000 len=4096 in direct status=0" + first}));

  // Longer reads go in pieces of the firmware's buffer size (bridge 3: 16 KiB).
  run = runCli({"--sim", "--trace", "--device", "\\\\.\\PHYSICALDRIVE3", "read-mem", "0x20000000", "0x5000"});
  EXPECT_EQ(run.errLines(),
            (QStringList{inquiry + third, "VND E2 cmd=CA sub=00 param=0x00000002 len=4 in buffered status=0" + third,
                         "VND E2 cmd=92 sub=00 param=0x20000000 len=16384 in direct status=0" + third,
                         "VND E2 cmd=92 sub=00 param=0x20004000 len=4096 in direct status=0" + third}))
      << run.err.toStdString();
}

// Standard output carries data only: the sense dump of a refused command
// (here the Opal discovery of a bridge without Opal) goes to standard error.
TEST(CliDevice, SenseDumpGoesToStandardError) {
  // The refused discovery is an answer and not an error: the command reports no support and exits
  // with 0.
  const CliRun run = runCli({"--sim", "--device", "\\\\.\\PHYSICALDRIVE1", "opal", "status"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // All of standard output is compared, so a sense dump that strays into it fails here.
  EXPECT_EQ(run.outLines(), (QStringList{"Opal supported: no", "MBR shadow enabled: no",
                                         "MSID authenticates: no"}));
  EXPECT_TRUE(run.err.contains("Sense Info: 70 ")) << run.err.toStdString();
}

// Every runCli is a process of its own, so data can pass from a write to the following read only
// through the state folder.
TEST(CliDevice, MemoryAndPageWritesPersistInTheStateFolder) {
  QTemporaryDir dir;
  const QString state = dir.filePath("state");
  QByteArray image(6000, '\0');
  for (int i = 0; i < image.size(); ++i) image[i] = char(i * 13);
  const QString imageFile = writeFile(dir, "image.bin", image);
  const QString device = "\\\\.\\PHYSICALDRIVE2";

  // The range starts 0x100 into a 4 KiB page and ends at 0x20001870, inside the next one, so both
  // its first and its last page are written only in part.
  CliRun run = runCli({"--sim-state", state, "--device", device, "write-mem", "0x20000100", imageFile});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QString readBack = dir.filePath("back.bin");
  run = runCli({"--sim-state", state, "--device", device, "read-mem", "0x20000100", "6000", "--out", readBack});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  QFile back(readBack);
  ASSERT_TRUE(back.open(QIODevice::ReadOnly));
  EXPECT_EQ(back.readAll(), image);

  const QString page = writeFile(dir, "page.bin", QByteArray(2048, '\x5a'));
  // Without --device both page commands use the default device, so the read looks at the same
  // bridge as the write.
  run = runCli({"--sim-state", state, "conf-page", "write", page});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  run = runCli({"--sim-state", state, "conf-page", "read"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList lines = run.outLines();
  // 2048 bytes at 16 to a line, the layout cfg encode prints as well.
  ASSERT_EQ(lines.size(), 128);
  EXPECT_EQ(lines[0], "5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a");
}

// Checks the form and range of what the bench reports, then feeds the flash id from one command
// into another.
TEST(CliDevice, BufferSizeAndFlashIdentification) {
  CliRun run = runCli({"--sim", "max-buf"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  bool ok = false;
  const uint size = run.out.trimmed().toUInt(&ok);
  // toUInt gives 0 for text that is not a number, so ok is tested as well as the range, and the
  // message shows the raw output.
  EXPECT_TRUE(ok && size >= 4096 && size <= 65536) << run.out.toStdString();

  run = runCli({"--sim", "flash-id"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // exactMatch has to cover the whole text: eight upper-case digits and nothing around them.
  EXPECT_TRUE(QRegExp("[0-9A-F]{8}").exactMatch(run.out.trimmed())) << run.out.toStdString();
  // The part table knows the bench's part: bench-1 carries 2 MiB.
  run = runCli({"flash-size", run.out.trimmed()});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The size is in kilobytes: 2 MiB is 2048.
  EXPECT_EQ(run.out.trimmed(), "2048");
}

TEST(CliDevice, RejectedCommandFailsWithItsStatus) {
  QTemporaryDir dir;
  // 0xCA is the query for the buffer size, the one a long read sends first in the trace test. With
  // it refused, max-buf has no value to print and must report the status of the command.
  const QString bench = writeFile(dir, "bench.json",
                                  R"({"bridges": [{"name": "old firmware", "rejected_commands": ["0xCA"]}]})");
  const CliRun run = runCli({"--bench", bench, "max-buf"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("max-buf failed: status 2 (Check condition.)")) << run.err.toStdString();
}

// A memory write reports a failed segment as such, not as the system's error 1.
TEST(CliDevice, FailedWriteSaysTheWriteDidNotComplete) {
  QTemporaryDir dir;
  // Here the bridge refuses command 0x11, so the write itself fails. The 0x11 bytes in data.bin
  // are only content and have nothing to do with that.
  const QString bench = writeFile(dir, "bench.json", R"({"bridges": [{"rejected_commands": ["0x11"]}]})");
  const QString data = writeFile(dir, "data.bin", QByteArray(16, '\x11'));
  const CliRun run = runCli({"--bench", bench, "write-mem", "0x20000000", data, "--chunk", "4096"});
  EXPECT_EQ(run.exitCode, 1);
  // Status 1 here comes from the write routine. Read as a system error number it would give a
  // misleading text, so the message must point to the lines above it instead.
  EXPECT_TRUE(run.err.contains("data.bin failed: status 1 (the write did not complete; see the messages above)"))
      << run.err.toStdString();
}

TEST(CliDevice, BadInputGivesOneLineAndTheRightStatus) {
  QTemporaryDir dir;
  // JSON that breaks off inside an array, so the file opens but cannot be parsed.
  const QString malformed = writeFile(dir, "bad.json", "{\"bridges\": [");
  const QString empty = writeFile(dir, "empty.bin", "");
  const QString folder = dir.path();
  // Status 1 is for a device, file or bench that fails when used, status 2 for a wrong command
  // line or a FILE whose size cannot suit the command, such as empty.bin. The row with chunk 1000
  // also passes the empty file, yet must complain about the chunk, so that check comes first. From
  // 0xFFFFF000 only 4096 bytes remain below 4 GiB, so reading /dev/zero has to stop once that
  // limit is passed.
  struct Case {
    QStringList args;
    int exitCode;
    const char* mentions;
  } cases[] = {
      {{"--sim", "--device", "\\\\.\\PHYSICALDRIVE9", "inquiry"}, 1, "PHYSICALDRIVE9"},
      {{"--bench", dir.filePath("missing.json"), "list"}, 1, "missing.json"},
      {{"--bench", malformed, "list"}, 1, "bad.json"},
      {{"--sim", "read-mem", "0x2000000G", "4"}, 2, "0x2000000G"},
      {{"--sim", "read-mem", "0x20000000", "-4"}, 2, "-4"},
      {{"--sim", "read-mem", "0x20000000"}, 2, "ADDR LEN"},
      {{"--sim", "write-mem", "0x20000000", dir.filePath("none.bin")}, 1, "none.bin"},
      {{"--sim", "write-mem", "0x20000000", empty}, 2, "empty.bin"},
      {{"--sim", "write-mem", "0x20000000", empty, "--chunk", "1000"}, 2, "chunk"},
      {{"--sim", "conf-page", "write", dir.filePath("none.bin")}, 1, "none.bin"},
      {{"--sim", "frobnicate"}, 2, "frobnicate"},
      {{"--sim", "--device"}, 2, "--device"},
      {{"--sim", "read-mem", "0", "4", "--out"}, 2, "--out"},
      {{"--sim", "list", "extra"}, 2, "list takes no positional arguments"},
      {{"--sim", "list", "--flat"}, 2, "--flat"},
      {{"--sim", "watch"}, 2, "--count N or --timeout S"},
      {{"--sim", "query", "extra"}, 2, "query takes no positional arguments"},
      {{"--sim", "flash-image", "x.bin", "--timeout", "3"}, 2, "--timeout goes with --boot"},
      // A folder or an endless file as FILE: one line, no crash, no hang.
      {{"--sim", "write-mem", "0x20000000", folder}, 1, "Is a directory"},
      {{"--sim", "conf-page", "write", folder}, 1, "Is a directory"},
      {{"--bench", folder, "list"}, 1, "directory"},
      {{"--sim", "conf-page", "write", "/dev/zero"}, 2, "not more"},
      {{"--sim", "write-mem", "0xFFFFF000", "/dev/zero"}, 2, "past the address space"},
      {{"--bench", "/dev/zero", "list"}, 1, "larger than"},
  };
  for (const Case& c : cases) {
    // The default timeout of runCli turns a hang on an endless file into a failed row: the exit
    // code stays -1, which no row expects.
    const CliRun run = runCli(c.args);
    const std::string what = c.args.join(' ').toStdString();
    // These checks do not stop the test, so one bad row does not hide the rows after it; the text
    // names the command line that failed.
    EXPECT_EQ(run.exitCode, c.exitCode) << what << "\n" << run.err.toStdString();
    EXPECT_EQ(run.errLines().size(), 1) << what << "\n" << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.mentions)) << what << "\n" << run.err.toStdString();
  }
}

}  // namespace
