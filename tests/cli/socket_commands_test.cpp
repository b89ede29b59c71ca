// Socket labels and Linux names: `station learn-sockets` on a bench whose
// bridges are plugged in one after another, the labels in the tables, and
// every name --device takes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "cli_process.h"

namespace {

// Runs the command-line program on imitation bridges and judges it by exit code, printed text and
// the station.conf left behind. Each test works in a temporary root folder, puts any starting
// labels into station.conf there before the run, and passes the folder with --station-root. The
// learn-sockets cases write labels; the later tests start from labels already on file and follow
// them into device lookup and the printed tables. Exit code 1 goes with a command that failed, 2
// with arguments refused as given.
QString readAll(const QString& path) {
  QFile file(path);
  // A file that can't be opened gives a text of its own, so a comparison can tell a station.conf
  // never written from an empty one.
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("(missing)");
}

// Four bridges on one hub: "d" (port 4) is there from the start; the
// operator then plugs in "c" (port 3), "a" (port 1) and "b" (port 2), a
// second apart as a person would: bridges are recognised side by side, so
// two plugged within one recognition of each other may be told in either
// order.
const char kPluggingBench[] = R"({
    "bridges": [{"name": "a", "model_id": 7, "plug_in_ms": 1000}, {"name": "b", "model_id": 7, "plug_in_ms": 2000},
                {"name": "c", "model_id": 7, "plug_in_ms": 0}, {"name": "d", "model_id": 7}],
    "usb": {"controllers": [{"root_hub": "root"}],
            "hubs": [{"id": "root", "ports": 1, "connect": {"1": "hub"}},
                     {"id": "hub", "ports": 4, "connect": {"1": "a", "2": "b", "3": "c", "4": "d"}}]}})";

struct Station {
  QTemporaryDir dir;
  // Has to stay declared after dir: members are initialised in the order of declaration, and this
  // one writes into the folder dir creates.
  QString bench = writeFile(dir, "bench.json", kPluggingBench);
  QString conf() const { return dir.path() + "/etc/batchline/station.conf"; }
  void setConf(const QByteArray& text) {
    // A file can't be created in a folder that doesn't exist, and a fresh root has no
    // etc/batchline yet.
    QDir(dir.path()).mkpath("etc/batchline");
    writeFile(dir, "etc/batchline/station.conf", text);
  }
  CliRun cli(const QStringList& args) const {
    return runCli(QStringList{"--bench", bench, "--station-root", dir.path()} + args);
  }
};

// Ports 3, 1 and 2 fill in that order, so with --first 7 and --prefix L3- they become L3-7, L3-8
// and L3-9. Port 4 is occupied before the command starts and gets no label in any case.
TEST(CliSockets, LearnLabelsThePortsInTheOrderTheBridgesArePluggedIn) {
  struct Case {
    const char* what;
    QByteArray before;  // station.conf
    QStringList options;
    int exitCode;
    QStringList labelled;  // "LABEL PORT" per line printed
    QString after;         // station.conf
    QString error;         // a line stderr contains
  } cases[] = {
      {"from 1", "name = A\n", {"--count", "3"}, 0, {"1 1-1.3", "2 1-1.1", "3 1-1.2"},
       "name = A\nsockets = 1-1.3=1 1-1.1=2 1-1.2=3\n", ""},
      {"prefix and first", "", {"--count", "3", "--prefix", "L3-", "--first", "7"}, 0,
       {"L3-7 1-1.3", "L3-8 1-1.1", "L3-9 1-1.2"}, "sockets = 1-1.3=L3-7 1-1.1=L3-8 1-1.2=L3-9\n", ""},
      {"a labelled port keeps its label", "sockets = 1-1.1=A\n", {"--count", "2"}, 0, {"1 1-1.3", "2 1-1.2"},
       "sockets = 1-1.1=A 1-1.3=1 1-1.2=2\n",
       "port 1-1.1 (\\\\.\\PHYSICALDRIVE1) is socket A already; not relabelled (--relabel labels it again)"},
      {"relabel", "sockets = 1-1.1=A\n", {"--count", "3", "--relabel"}, 0, {"1 1-1.3", "2 1-1.1", "3 1-1.2"},
       "sockets = 1-1.3=1 1-1.1=2 1-1.2=3\n", ""},
      {"a label used twice", "sockets = 9-1=2\n", {"--count", "3"}, 1, {"1 1-1.3"}, "sockets = 9-1=2 1-1.3=1\n",
       "label 2 is port 9-1's already; port 1-1.1 (\\\\.\\PHYSICALDRIVE1) was not labelled"},
      {"clear", "sockets = 9-1=2\n", {"--count", "1", "--clear"}, 0, {"1 1-1.3"}, "sockets = 1-1.3=1\n", ""},
  };
  // In the case of a label used twice, port 1-1.3 takes 1 and port 1-1.1 would take 2, which 9-1
  // holds. The run ends with exit code 1, yet the label given before the clash stays in
  // station.conf.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station station;
    if (!c.before.isEmpty()) station.setConf(c.before);
    const CliRun run = station.cli(QStringList{"station", "learn-sockets", "--timeout", "60"} + c.options);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    QStringList labelled;
    for (const QString& line : run.outLines()) {
      // The assertion guards the indexing below and, being fatal, ends the whole test, cases not
      // yet run included.
      const QStringList fields = line.split('\t');
      ASSERT_EQ(fields.size(), 4) << line.toStdString();
      // Drops the leading word, so a line starting with socket L3-7 and then port 1-1.3 compares
      // as L3-7 1-1.3.
      labelled << fields[0].mid(QString("socket ").size()) + " " + fields[1];
    }
    EXPECT_EQ(labelled, c.labelled) << run.out.toStdString();
    EXPECT_EQ(readAll(station.conf()), c.after);
    if (!QString(c.error).isEmpty()) {
      EXPECT_TRUE(run.err.contains(c.error)) << run.err.toStdString();
    }
  }
}

TEST(CliSockets, LearnNeedsAnEndAndRefusesALabelThatCannotBe) {
  Station station;
  EXPECT_EQ(station.cli({"station", "learn-sockets"}).exitCode, 2);
  const CliRun run = station.cli({"station", "learn-sockets", "--count", "1", "--prefix", "A/"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.contains("--prefix A/: labels must be")) << run.err.toStdString();
  // Nothing called setConf here, so a file at this path could only come from a run that wrote
  // before checking its arguments.
  EXPECT_FALSE(QFile::exists(station.conf()));
}

// The default bench: bridge 2 (model 7) is disk 2, /dev/sg2, /dev/sdc,
// port 1-1.2. Every name of it reaches it; others are refused, named.
TEST(CliSockets, DeviceTakesEveryNameOfABridge) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("etc/batchline");
  // Port 1-2 has a label but no bridge, which gives C1 a message naming its port; Z9 is in no
  // label and gets a different one.
  writeFile(dir, "etc/batchline/station.conf", "sockets = 1-1.2=B2 1-2=C1\n");
  const QStringList sim{"--sim", "--station-root", dir.path()};
  struct Case {
    QString name;
    int exitCode;
    QString said;  // stdout for a device found, the error line otherwise
  } cases[] = {
      {"\\\\.\\PHYSICALDRIVE2", 0, "KX5530B (PCIE)"},
      {"/dev/sg2", 0, "KX5530B (PCIE)"},
      {"/dev/sdc", 0, "KX5530B (PCIE)"},
      {"/dev/disk/by-path/pci-0000:00:14.0-usb-0:1.2:1.0-scsi-0:0:0:0", 0, "KX5530B (PCIE)"},
      {"/dev/disk/by-path/../by-path/./pci-0000:00:14.0-usb-0:1.2:1.0-scsi-0:0:0:0", 0, "KX5530B (PCIE)"},
      {"1-1.2", 0, "KX5530B (PCIE)"},
      {"B2", 0, "KX5530B (PCIE)"},
      {"/dev/sdz", 1, "batchline-cli: --device /dev/sdz: no device present has this name (give a device path"},
      {"/dev/disk/by-path/pci-0000:00:14.0-usb-0:1.9:1.0-scsi-0:0:0:0", 1,
       "batchline-cli: --device /dev/disk/by-path/pci-0000:00:14.0-usb-0:1.9:1.0-scsi-0:0:0:0: no device present"},
      {"1-1.9", 1, "batchline-cli: --device 1-1.9: no device present has this name"},
      {"Z9", 1, "batchline-cli: --device Z9: no socket is labelled so and no device has this name"},
      {"C1", 1, "batchline-cli: --device C1: no device present has this name (socket C1 is USB port 1-2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const CliRun run = runCli(sim + QStringList{"--device", c.name, "identify"});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    if (c.exitCode == 0) {
      EXPECT_TRUE(run.out.contains(c.said)) << run.out.toStdString();
    } else {
      ASSERT_EQ(run.errLines().size(), 1) << run.err.toStdString();
      EXPECT_TRUE(run.errLines()[0].startsWith(c.said)) << run.err.toStdString();
    }
  }
  // query and run take the same names; run names a bridge once however named.
  CliRun run = runCli(sim + QStringList{"--device", "B2", "query"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.outLines().mid(0, 3), (QStringList{"device: \\\\.\\PHYSICALDRIVE2", "socket: B2",
                                                   "linux_names: /dev/sg2 /dev/sdc"}));
  // Both names lead to PHYSICALDRIVE2: B2 through the label on port 1-1.2, /dev/sg2 through the
  // Linux name.
  run = runCli(sim + QStringList{"--device", "B2", "--device", "/dev/sg2", "run", "--steps", "format"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.contains("--device B2 and --device /dev/sg2 name the same bridge")) << run.err.toStdString();
}

TEST(CliSockets, TablesShowTheLabelElseThePortPath) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("etc/batchline");
  // Two of the four simulated bridges sit on labelled ports; the other two, on 1-1.1 and 1-1.4,
  // must show the bare port path.
  writeFile(dir, "etc/batchline/station.conf", "sockets = 1-1.2=B2 1-3=D4\n");
  const QStringList sim{"--sim", "--station-root", dir.path()};
  CliRun run = runCli(sim + QStringList{"list"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  QStringList sockets;
  // A line with fewer columns yields an empty string here, so a malformed row fails the comparison
  // below rather than indexing out of range.
  for (const QString& line : run.outLines()) sockets << line.split('\t').value(5);
  EXPECT_EQ(sockets, (QStringList{"1-1.1", "B2", "1-1.4", "D4"}));

  run = runCli(sim + QStringList{"--device", "D4", "run", "--steps", "format"}, 120000);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
  const QStringList lines = run.outLines();
  // The results table comes last in the output: its header second to last, the one device's row at
  // the end. Both must exist before they are indexed.
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[lines.size() - 2], "DEVICE\tRESULT\tSERIAL\tFIRMWARE\tSTEP\tREASON\tWARNING\tSOCKET\tLINUX NAMES");
  const QStringList fields = lines.last().split('\t');
  ASSERT_EQ(fields.size(), 9) << run.out.toStdString();
  EXPECT_EQ(fields[0], "\\\\.\\PHYSICALDRIVE4");
  EXPECT_EQ(fields[1], "PASS");
  EXPECT_EQ(fields[7], "D4");
  // Linux names share one column, parted by a space, which is why the row is split at tabs only.
  EXPECT_EQ(fields[8], "/dev/sg4 /dev/sde");
}

}  // namespace
