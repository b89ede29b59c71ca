// batchline-cli's discovery commands: list, list --tree, query, watch.
#include <gtest/gtest.h>
#include <unistd.h>

#include "cli_process.h"

namespace {

// Run as root (CI is), the real host's commands also say, in one line
// first, that root can write every disk; as an operator they say nothing.
TEST(CliDiscovery, TheRealHostWithoutBridgesListsNothingWithoutError) {
  // The list holds one line as root and is empty otherwise, so the same comparisons below serve
  // both kinds of user without a branch.
  const QStringList rootWarning =
      ::geteuid() == 0
          ? QStringList{"batchline-cli: warning: running as root: root can write every disk of this station, its "
                        "system disk included; run Batchline as an operator account in the station's group (see "
                        "`batchline-cli station check`)"}
          : QStringList{};
  // Both forms must end with 0, leave standard output empty and add nothing of their own to the
  // warning: for list, a host without bridges is a normal answer.
  for (const QStringList& args : {QStringList{"list"}, QStringList{"list", "--tree"}}) {
    const CliRun run = runCli(args);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_EQ(run.errLines(), rootWarning) << run.err.toStdString();
  }
  // For query the same host is a failure, because there is no bridge to describe.
  const CliRun run = runCli({"query"});
  EXPECT_EQ(run.exitCode, 1);
  // The command's own error adds exactly one line, so 2 lines are expected as root and 1 as an
  // operator.
  EXPECT_EQ(run.errLines().size(), rootWarning.size() + 1) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("no bridge found")) << run.err.toStdString();
  // The simulated bench never warns: it writes no disk of this machine.
  EXPECT_TRUE(runCli({"--sim", "list"}).err.isEmpty());
}

TEST(CliDiscovery, ListShowsEveryBridgeOfTheDefaultBenchInTopologyOrder) {
  const CliRun run = runCli({"--sim", "list"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList lines = run.outLines();
  // A mismatch has to end the test here: the loop uses i to index a literal list of four port
  // paths, and a fifth line would read past its end.
  ASSERT_EQ(lines.size(), 4);
  for (int i = 0; i < lines.size(); ++i) {
    const QStringList fields = lines[i].split('\t');
    ASSERT_EQ(fields.size(), 7) << lines[i].toStdString();
    // Bridges are numbered from 0, but the drives and sg names from 1 and the sd letters from b.
    // For i = 2 the line must carry Bridge #2, PHYSICALDRIVE3, /dev/sg3 and /dev/sdd.
    EXPECT_EQ(fields[0], QString("KX KX5530 Bridge #%1").arg(i));
    EXPECT_EQ(fields[1], QString("\\\\.\\PHYSICALDRIVE%1").arg(i + 1));
    EXPECT_TRUE(fields[2].contains(" (")) << fields[2].toStdString();
    EXPECT_TRUE(fields[3].startsWith("0x") && fields[3] != "0x00000000") << fields[3].toStdString();
    EXPECT_TRUE(fields[4].startsWith("0x")) << fields[4].toStdString();
    // Without socket labels the USB port path; then the Linux names.
    EXPECT_EQ(fields[5], QStringList({"1-1.1", "1-1.2", "1-1.4", "1-3"})[i]);
    EXPECT_EQ(fields[6], QString("/dev/sg%1 /dev/sd%2").arg(i + 1).arg(QChar('b' + i)));
  }
}

TEST(CliDiscovery, ListTreeShowsControllersHubsAndPorts) {
  const CliRun run = runCli({"--sim", "list", "--tree"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList lines = run.outLines();
  // One controller, one root hub, one external hub and four bridges. A level adds two spaces, so
  // bridge #0 behind the external hub (port path 1-1.1) stands at six spaces and bridge #3 on the
  // root hub itself (1-3) at four.
  ASSERT_EQ(lines.size(), 7) << run.out.toStdString();
  EXPECT_FALSE(lines[0].startsWith(' '));                              // controller
  // Exactly two spaces are wanted; the first check alone would also accept deeper lines.
  EXPECT_TRUE(lines[1].startsWith("  ") && !lines[1].startsWith("   "));  // root hub
  EXPECT_TRUE(lines[2].startsWith("    [Port1] : ")) << lines[2].toStdString();  // external hub
  EXPECT_TRUE(lines[3].startsWith("      [Port1] : KX KX5530 Bridge #0\t")) << lines[3].toStdString();
  EXPECT_TRUE(lines[6].startsWith("    [Port3] : KX KX5530 Bridge #3\t")) << lines[6].toStdString();
}

TEST(CliDiscovery, QueryPrintsEveryFieldAndThePage) {
  CliRun run = runCli({"--sim", "--device", "\\\\.\\PHYSICALDRIVE2", "query"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList lines = run.outLines();
  // The path, the socket and Linux names, 13 fields, the heading and the 49 items.
  ASSERT_EQ(lines.size(), 3 + 13 + 1 + 49) << run.out.toStdString();
  EXPECT_EQ(lines[0], "device: \\\\.\\PHYSICALDRIVE2");
  EXPECT_EQ(lines[1], "socket: 1-1.2");
  EXPECT_EQ(lines[2], "linux_names: /dev/sg2 /dev/sdc");
  // The search runs over the whole output, so it proves that a field is present, not where it
  // stands.
  for (const char* field : {"device_name: KX KX5530 Bridge", "boot_mode: ", "interface_name: ", "model_name: ",
                            "fw_version: ", "fw_build_date: ", "partition_style: MBR", "file_system: exFAT",
                            "volume_label: SIMDISK", "drive_letter: /", "uuid: n/a", "link_speed: ",
                            "force_usb2: false", "configuration page:", "  VID : "})
    EXPECT_TRUE(run.out.contains(field)) << field << "\n" << run.out.toStdString();

  // Without --device, query covers the four bridges of the bench and prints one JSON object per
  // line, so counting lines counts objects.
  run = runCli({"--sim", "query", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList objects = run.outLines();
  ASSERT_EQ(objects.size(), 4);
  for (const QString& object : objects) {
    EXPECT_TRUE(object.startsWith("{\"device\":")) << object.toStdString();
    EXPECT_TRUE(object.contains("\"items\":{\"U2PHY\":")) << object.toStdString();
  }
}

TEST(CliDiscovery, WatchStopsAtItsTimeOut) {
  // Without --count the time-out is the normal end and gives 0. With --count 1 the same silence
  // leaves the wanted number unmet and gives 1.
  CliRun run = runCli({"--sim", "watch", "--timeout", "1"});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
  run = runCli({"--sim", "watch", "--count", "1", "--timeout", "1"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("0 of 1 announcements")) << run.err.toStdString();
}

}  // namespace
