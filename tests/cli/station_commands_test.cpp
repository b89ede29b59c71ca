// batchline-cli's station commands and the station's settings as every
// command reads them, on a station root folder of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "cli_process.h"

namespace {

// Checks what the station commands write, print and refuse by running the program on a temporary
// root folder and reading the files back. The root carries an executable script in place of
// udevadm, whose log shows which calls were made, and a rules file that must survive. The last
// test writes station.conf by hand to see its USB ids, and then a mistake in it, take effect in
// identify and list.
QString readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("(missing)");
}

// A station root with a stand-in udevadm that records its arguments.
struct StationRoot {
  QTemporaryDir dir;
  StationRoot() {
    // No etc/batchline is made here: set-usb-ids has to create that folder itself.
    QDir(dir.path()).mkpath("usr/bin");
    QDir(dir.path()).mkpath("etc/udev/rules.d");
    // The script appends its arguments to a file beside itself, named after its own path plus
    // .log, one line per call.
    const QString udevadm = writeFile(dir, "usr/bin/udevadm", "#!/bin/sh\necho \"$*\" >> \"$0.log\"\n");
    // Without the execute bit the script couldn't be started and no log would appear.
    QFile::setPermissions(udevadm, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeFile(dir, "etc/udev/rules.d/60-other.rules", "# someone else's\n");
  }
  // Expects a leading slash, as the folder's path ends without one.
  QString path(const QString& absolute) const { return dir.path() + absolute; }
};

TEST(CliStation, SetUsbIdsWritesTheSettingsAndTheRuleAndReloadsUdev) {
  StationRoot root;
  const CliRun run = runCli({"--station-root", root.dir.path(), "station", "set-usb-ids", "1A2B:5530", "1d6b:0104"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The ids are stored in lower case: 1A2B:5530 comes back as 1a2b:5530.
  EXPECT_EQ(readAll(root.path("/etc/batchline/station.conf")), "usb-ids = 1a2b:5530 1d6b:0104\n");
  const QString rule = readAll(root.path("/etc/udev/rules.d/70-batchline.rules"));
  EXPECT_TRUE(rule.contains("SUBSYSTEM==\"scsi_generic\", SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"1d6b\", "
                            "ATTRS{idProduct}==\"0104\", GROUP=\"batchline\", MODE=\"0660\"\n"))
      << rule.toStdString();
  // Qt keeps one hex digit each for owner, user, group and others; the mask drops the owner digit,
  // leaving 644 as in chmod.
  EXPECT_EQ(QFileInfo(root.path("/etc/udev/rules.d/70-batchline.rules")).permissions() & 0x0777, 0x0644);
  EXPECT_EQ(readAll(root.path("/etc/udev/rules.d/60-other.rules")), "# someone else's\n");
  // An exact match, so it also proves there was a single call.
  EXPECT_EQ(readAll(root.path("/usr/bin/udevadm.log")), "control --reload-rules\n");
}

TEST(CliStation, SetUsbIdsRefusesBadIdsOneLineEachAndWritesNothing) {
  StationRoot root;
  // The first and third id are equal once case is ignored, hence the second error; the bad id in
  // between doesn't stop the checking.
  const CliRun run =
      runCli({"--station-root", root.dir.path(), "station", "set-usb-ids", "1a2b:5530", "1a2b_5531", "1A2B:5530"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.errLines(), (QStringList{
                                "batchline-cli: USB id 1a2b_5531: expected four and four hexadecimal digits, such "
                                "as 1a2b:5530",
                                "batchline-cli: USB id 1a2b:5530: given twice"}));
  EXPECT_FALSE(QFile::exists(root.path("/etc/batchline/station.conf")));
  EXPECT_FALSE(QFile::exists(root.path("/etc/udev/rules.d/70-batchline.rules")));
  // No ids at all is a usage mistake, told apart from bad ids by exit code 2.
  EXPECT_EQ(runCli({"--station-root", root.dir.path(), "station", "set-usb-ids"}).exitCode, 2);
}

TEST(CliStation, CheckListsEveryConditionAndFailsOnAProblem) {
  StationRoot root;
  const CliRun run = runCli({"--station-root", root.dir.path(), "station", "check", "--lock-phrases",
                             root.path("/none"), "--folder", root.dir.path()});
  EXPECT_EQ(run.exitCode, 1);
  const QStringList lines = run.outLines();
  EXPECT_TRUE(lines.contains("PROBLEM  /usr/bin/batchline-cli is missing; fix: sudo apt install batchline"))
      << run.out.toStdString();
  EXPECT_TRUE(lines.contains("PROBLEM  no bridge USB ids in /etc/batchline/station.conf; fix: sudo batchline-cli "
                             "station set-usb-ids VID:PID ..."))
      << run.out.toStdString();
  EXPECT_TRUE(lines.contains("OK       working folder " + root.dir.path() + " is writable")) << run.out.toStdString();
  // Both status words are padded to nine characters, so a line without a status opens with nine
  // spaces and its text still lines up.
  for (const QString& line : lines)
    EXPECT_TRUE(line.startsWith("OK       ") || line.startsWith("PROBLEM  ") || line.startsWith("         "))
        << line.toStdString();
}

// The station's ids keep a device on any other id from being taken for a
// bridge, as --usb-id does; a damaged settings file stops the command.
TEST(CliStation, EveryCommandTakesTheBridgesUsbIdsFromTheStationsSettings) {
  StationRoot root;
  const QString bench = writeImitationBench(root.dir);
  QDir(root.dir.path()).mkpath("etc/batchline");
  writeFile(root.dir, "etc/batchline/station.conf", "name = A\nusb-ids = 1a2b:5530\n");
  CliRun run = runCli({"--bench", bench, "--station-root", root.dir.path(), "--device", "\\\\.\\PHYSICALDRIVE2",
                       "identify"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("not a bridge of the KX5530 family (USB id abcd:1234, not one of the ids in " +
                               root.path("/etc/batchline/station.conf") + ")"))
      << run.err.toStdString();
  run = runCli({"--bench", bench, "--station-root", root.dir.path(), "list"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Here list leaves out the device that identify refused, and does so without failing.
  EXPECT_EQ(run.outLines().size(), 1) << run.out.toStdString();

  // The first line is valid, yet one unknown key on the second stops the whole command, so a
  // typing slip can't silently drop an id.
  writeFile(root.dir, "etc/batchline/station.conf", "usb-ids = 1a2b:5530\nusb-id = abcd:1234\n");
  run = runCli({"--bench", bench, "--station-root", root.dir.path(), "list"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.errLines(), QStringList{"batchline-cli: " + root.path("/etc/batchline/station.conf") +
                                        " line 2: unknown key 'usb-id' (known: name, usb-ids, group, "
                                        "records-database, sockets, serial-source)"});
}

}  // namespace
