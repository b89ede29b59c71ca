#include "cli_process.h"

#include <QProcess>
#include <QProcessEnvironment>

QStringList CliRun::errLines() const { return err.split('\n', Qt::SkipEmptyParts); }
QStringList CliRun::outLines() const { return out.split('\n', Qt::SkipEmptyParts); }

CliRun runCli(const QStringList& args, int timeoutMs) {
  CliRun run;
  const QString program =
      QProcessEnvironment::systemEnvironment().value("BATCHLINE_CLI", BATCHLINE_CLI_PATH);
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    run.err = "batchline-cli did not finish";
    return run;
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}
