/*
 * Runs the command-line program as a child process and turns its exit status and both output
 * streams into a CliRun. runCli starts it through startCli, so tests that need the process while
 * it is still running get the same program. The file helpers put the input for such runs into a
 * temporary folder and hand back the path to pass on the command line.
 */
#include "cli_process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

// Blank lines are dropped, so a size counts only lines with text.
QStringList CliRun::errLines() const { return err.split('\n', Qt::SkipEmptyParts); }
QStringList CliRun::outLines() const { return out.split('\n', Qt::SkipEmptyParts); }

void startCli(QProcess& process, const QStringList& args, const QString& workDir) {
  const QString program =
      QProcessEnvironment::systemEnvironment().value("BATCHLINE_CLI", BATCHLINE_CLI_PATH);
  if (!workDir.isEmpty()) process.setWorkingDirectory(workDir);
  process.start(program, args);
}

CliRun runCli(const QStringList& args, int timeoutMs, const QString& workDir) {
  CliRun run;
  QProcess process;
  startCli(process, args, workDir);
  // Also false when the program could not be started. The exit code then stays -1, and the second
  // wait lets the killed process end before its QProcess is destroyed.
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    run.err = "batchline-cli did not finish";
    return run;
  }
  // -2 marks a crash, since exitCode() means something only after a normal exit.
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
  const QString path = dir.filePath(name);
  QFile file(path);
  // Not fatal: the test goes on with the path and is reported as failed.
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
    ADD_FAILURE() << "cannot write " << path.toStdString();
  return path;
}

QString writeImitationBench(const QTemporaryDir& dir) {
  return writeFile(dir, "bench.json", R"({
      "bridges": [{"name": "bridge", "model_id": 7, "usb_id": "1A2B:5530"}],
      "usb": {
        "controllers": [{"root_hub": "root"}],
        "hubs": [{"id": "root", "ports": 2, "connect": {"1": "imitation", "2": "bridge"}}],
        "devices": [{"id": "imitation", "disk": {"vendor": "KX", "product": "KX5530 Bridge",
                                                 "product_revision": "2.02", "usb_id": "abcd:1234"}}]}})");
}
