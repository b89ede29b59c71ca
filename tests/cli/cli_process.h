// Runs the built batchline-cli as a user would and collects what it says.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QProcess;

struct CliRun {
  int exitCode = -1;
  QString out;
  QString err;
  QStringList errLines() const;
  QStringList outLines() const;
};

// The program is the one the build made (BATCHLINE_CLI in the environment
// overrides it). `workDir`, when given, is its working directory.
CliRun runCli(const QStringList& args, int timeoutMs = 60000, const QString& workDir = QString());

// Starts the program in `process` (see runCli) and returns at once.
void startCli(QProcess& process, const QStringList& args, const QString& workDir = QString());

// Writes `content` to `name` in `dir` and returns its path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content);
// bench.json in `dir`: a bridge on USB id 1a2b:5530 beside a USB disk on
// abcd:1234 that answers INQUIRY as a bridge does. Returns its path.
QString writeImitationBench(const QTemporaryDir& dir);
