// batchline-cli's discovery commands: list, list --tree, query, watch.
#include <gtest/gtest.h>

#include "cli_process.h"

namespace {

TEST(CliDiscovery, TheRealHostWithoutBridgesListsNothingWithoutError) {
  for (const QStringList& args : {QStringList{"list"}, QStringList{"list", "--tree"}}) {
    const CliRun run = runCli(args);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
  }
  const CliRun run = runCli({"query"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.errLines().size(), 1) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("no bridge found")) << run.err.toStdString();
}

}  // namespace
