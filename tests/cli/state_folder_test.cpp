// Several batchline-cli runs on one state folder: each waits for the one
// before it, so none loses another's work.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <future>
#include <vector>

#include "cli_process.h"

namespace {

// Writes four bridges' pages at once and reads them back only after the last writer has finished.
// Since the runs share one state folder, a change overwritten by a neighbour shows up as a wrong
// page.
TEST(CliStateFolder, ParallelRunsKeepEveryChange) {
  QTemporaryDir dir;
  const QString state = dir.filePath("state");
  std::vector<std::future<CliRun>> runs;
  for (int bridge = 1; bridge <= 4; ++bridge) {
    const QString page = writeFile(dir, QString("page%1.bin").arg(bridge), QByteArray(16, char(0x10 + bridge)));
    // Copies the captures, as bridge and page change or end while the thread still runs;
    // launch::async rules out deferred, one-by-one runs.
    runs.push_back(std::async(std::launch::async, [=] {
      return runCli({"--sim-state", state, "--device", QString("\\\\.\\PHYSICALDRIVE%1").arg(bridge),
                     "conf-page", "write", page});
    }));
  }
  for (auto& run : runs) {
    const CliRun done = run.get();
    EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
  }
  for (int bridge = 1; bridge <= 4; ++bridge) {
    const CliRun read = runCli({"--sim-state", state, "--device",
                                QString("\\\\.\\PHYSICALDRIVE%1").arg(bridge), "conf-page", "read"});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    // Bridge 1 gives 11 sixteen times, parted by spaces.
    const QString expected = QString("%1 ").arg(0x10 + bridge, 2, 16).repeated(16).trimmed();
    EXPECT_EQ(read.outLines().value(0), expected) << "bridge " << bridge;
  }
}

}  // namespace
