// batchline-cli's Opal commands on the simulated bench.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "cli_process.h"

namespace {

// The default bench's bridge with an Opal drive in its delivered state.
const QString kOpalBridge = "\\\\.\\PHYSICALDRIVE4";

QByteArray shadowTable(const QString& stateDir) {
  // The file is looked for at any depth below the state folder, and the first hit is taken. That
  // is enough while a test writes the shadow table of one bridge only. A missing file and an
  // unreadable one both give an empty array.
  QDirIterator it(stateDir, {"mbr_shadow.bin"}, QDir::Files, QDirIterator::Subdirectories);
  if (!it.hasNext()) return {};
  QFile file(it.next());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The status lines (standard output carries nothing else).
QStringList opalStatus(const QStringList& global) {
  // The lines are returned whole and in order, so the callers' comparisons also catch an added,
  // lost or moved line.
  const CliRun run = runCli(global + QStringList{"opal", "status"});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  return run.outLines();
}

TEST(CliOpal, WriteThenCleanTheShadowMbrOfTheDefaultBench) {
  QTemporaryDir dir;
  // The state folder carries the drive from one process to the next; write, status and clean below
  // build on each other through it.
  const QStringList global{"--sim-state", dir.filePath("state"), "--device", kOpalBridge};
  EXPECT_EQ(opalStatus(global), (QStringList{"Opal supported: yes", "MBR shadow enabled: no",
                                             "MSID authenticates: yes"}));

  // i * 31 alone repeats every 256 bytes. Adding i >> 9 shifts the pattern by one for each 512
  // bytes (byte 0 is 0, byte 512 is 1), so swapped neighbouring blocks would be noticed. 300000 is
  // no multiple of 512, so the last block is a partial one.
  QByteArray image(300000, '\0');
  for (int i = 0; i < image.size(); ++i) image[i] = char(i * 31 + (i >> 9));
  const QString imageFile = writeFile(dir, "boot.img", image);
  CliRun run = runCli(global + QStringList{"opal", "write-mbr", imageFile});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("MBR write: 100% (300000 of 300000 bytes)")) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("MBR image " + imageFile + " written")) << run.out.toStdString();
  // Compared in full, length included: padding left behind the image would fail here.
  EXPECT_EQ(shadowTable(dir.filePath("state")), image);
  EXPECT_EQ(opalStatus(global), (QStringList{"Opal supported: yes", "MBR shadow enabled: yes",
                                             "MSID authenticates: yes"}));

  run = runCli(global + QStringList{"opal", "clean-mbr"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("MBR shadow cleaned")) << run.out.toStdString();
  // Holds for a removed table file as well as for an empty one. The status after it must equal the
  // one at the start of the test.
  EXPECT_TRUE(shadowTable(dir.filePath("state")).isEmpty());
  EXPECT_EQ(opalStatus(global), (QStringList{"Opal supported: yes", "MBR shadow enabled: no",
                                             "MSID authenticates: yes"}));
}

TEST(CliOpal, BridgeWithoutOpal) {
  QTemporaryDir dir;
  const QStringList global{"--sim", "--device", "\\\\.\\PHYSICALDRIVE1"};
  EXPECT_EQ(opalStatus(global), (QStringList{"Opal supported: no", "MBR shadow enabled: no",
                                             "MSID authenticates: no"}));
  // Cleaning a drive without Opal succeeds, as there is nothing to do, while writing an image to
  // it must fail because the request cannot be met.
  CliRun run = runCli(global + QStringList{"opal", "clean-mbr"});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("Nothing to clean")) << run.out.toStdString();
  run = runCli(global + QStringList{"opal", "write-mbr", writeFile(dir, "boot.img", "x")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("The drive does not speak Opal; it was not touched.")) << run.err.toStdString();
}

TEST(CliOpal, OwnedDriveFromTheBenchFile) {
  QTemporaryDir dir;
  // The drive has an owner password of its own, so the MSID no longer authenticates. clean-mbr
  // then reports nothing to clean and ends with 0, even though the status shows the shadow as
  // enabled.
  const QString bench = writeFile(dir, "bench.json", R"({"bridges": [{"name": "owned",
      "opal": {"owner_password": "factory-owner", "locking_active": true, "mbr_enabled": true}}]})");
  EXPECT_EQ(opalStatus({"--bench", bench}), (QStringList{"Opal supported: yes",
                                                         "MBR shadow enabled: yes",
                                                         "MSID authenticates: no"}));
  const CliRun run = runCli({"--bench", bench, "opal", "clean-mbr"});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("Nothing to clean")) << run.out.toStdString();
}

// A SCSI status is shown as one, never with the TCG method status text of
// the same number (8 is BUSY, not "Object's uniqueness conflict."), and a
// failed MSID read is a failure, not "nothing to clean".
TEST(CliOpal, TransportStatusesAreNotShownAsTcgStatuses) {
  QTemporaryDir dir;
  // The bench sets no owner password here, unlike the owned drive above, and adds a fault that
  // answers with status 8.
  const QString bench = writeFile(dir, "bench.json", R"({"bridges": [{"name": "busy",
      "opal": {"locking_active": true, "mbr_enabled": true},
      "faults": [{"kind": "status", "status": 8, "command": 168, "skip": 2}]}]})");
  const CliRun run = runCli({"--bench", bench, "opal", "clean-mbr"});
  EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
  // Number and text are checked together, since the number alone would not tell which table the
  // text came from.
  EXPECT_TRUE(run.err.contains("clean-mbr failed: status 8 (Busy.)")) << run.err.toStdString();
  EXPECT_FALSE(run.err.contains("uniqueness")) << run.err.toStdString();
}

TEST(CliOpal, BadInput) {
  QTemporaryDir dir;
  // With this answer for the MSID length the drive's facts cannot be read, and status must fail
  // instead of printing them.
  const QString bench = writeFile(dir, "bench.json",
                                  R"({"bridges": [{"opal": {"msid_length_answer": 40}}]})");
  // A key the bench does not know is refused, and the message gives its full path with the index
  // of the bridge, bridges[0].opal.colour.
  const QString badKey = writeFile(dir, "badkey.json", R"({"bridges": [{"opal": {"colour": 1}}]})");
  // Every request fails in the driver: a transport fault, not a drive without Opal.
  const QString deaf = writeFile(dir, "deaf.json", R"({"bridges": [{"opal": {},
      "faults": [{"kind": "driver_error", "code": 1117, "count": -1}]}]})");
  // Exit code 2 stands for a wrong command line, such as a missing FILE or an extra argument; 1
  // stands for a well-formed command that fails. The deaf bench appears twice, because the message
  // differs when a drive is named with --device.
  struct Case {
    QStringList args;
    int exitCode;
    const char* mentions;
  } cases[] = {
      {{"--sim", "--device", kOpalBridge, "opal", "write-mbr", dir.filePath("none.img")}, 1, "none.img"},
      {{"--sim", "--device", kOpalBridge, "opal", "write-mbr"}, 2, "FILE"},
      {{"--sim", "opal", "status", "extra"}, 2, "no arguments"},
      {{"--bench", bench, "opal", "status"}, 1, "cannot read the Opal drive facts"},
      {{"--bench", badKey, "opal", "status"}, 1, "bridges[0].opal.colour"},
      {{"--bench", deaf, "opal", "status"}, 1,
       "no bridge found (\\\\.\\PHYSICALDRIVE1 does not answer INQUIRY (status 1117"},
      {{"--bench", deaf, "--device", "\\\\.\\PHYSICALDRIVE1", "opal", "clean-mbr"}, 1,
       "PHYSICALDRIVE1: does not answer INQUIRY (status 1117"},
  };
  for (const Case& c : cases) {
    const CliRun run = runCli(c.args);
    // Added to both messages, as a failure in this loop would otherwise not say which case it
    // belongs to.
    const std::string what = c.args.join(' ').toStdString();
    EXPECT_EQ(run.exitCode, c.exitCode) << what << "\n" << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.mentions)) << what << "\n" << run.err.toStdString();
  }
}

}  // namespace
