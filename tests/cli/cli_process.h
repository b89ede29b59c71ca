// Runs the built batchline-cli as a user would and collects what it says.
#pragma once

#include <QString>
#include <QStringList>

struct CliRun {
  int exitCode = -1;
  QString out;
  QString err;
  QStringList errLines() const;
  QStringList outLines() const;
};

// The program is the one the build made (BATCHLINE_CLI in the environment
// overrides it).
CliRun runCli(const QStringList& args, int timeoutMs = 60000);
