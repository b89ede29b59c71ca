/*
 * Writes rows of text as CSV into one file of a folder. write_raw clears the last call's state,
 * checks the name, makes the folder, opens the file in the mode the settings ask for and streams
 * the fields through csvField. Failures go through failed, which keeps the reason for lastError
 * and gives -1.
 */
#include "qcsv.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include "bridge/log.h"

QCSV::QCSV(QObject* parent) : QObject(parent) {}

QString QCSV::csvField(const QString& field) const {
  const bool quote = field.contains(separator) || field.contains('"') || field.contains('\n') ||
                     field.contains('\r');
  if (!quote) return field;
  QString quoted = field;
  // Inner quotes are doubled before the outer pair is added, or that pair would double too: a"b
  // becomes "a""b".
  quoted.replace("\"", "\"\"");
  return "\"" + quoted + "\"";
}

int QCSV::failed(const QString& path, const QString& why) {
  lastError_ = why;
  BL_WLOG(LOG_CRITICAL, L"Open %s failed.", path.toStdWString().c_str());
  return -1;
}

int QCSV::write_raw(const QList<QStringList>& rows, const QString& fileName, const QString& folderName) {
  lastError_.clear();
  existed_ = false;
  const QString path = QDir(folderName).filePath(fileName);
  if ((fileName.contains('/') || fileName.contains('\\') || fileName == "." || fileName == "..")) {
    return failed(path, "not a plain file name");
  }
  if (!QDir().mkpath(folderName)) return failed(path, "the folder cannot be made");
  QFile file(path);
  QIODevice::OpenMode mode =
      QIODevice::WriteOnly | QIODevice::Text | (overwrite ? QIODevice::Truncate : QIODevice::Append);
  // NewOnly makes the open itself fail on an existing file, leaving no gap between a check and the
  // open.
  if (exclusive) mode |= QIODevice::NewOnly;
  if (!file.open(mode)) {
    existed_ = exclusive && file.exists();
    return failed(path, file.errorString());
  }
  QTextStream stream(&file);
  for (const QStringList& row : rows) {
    for (int i = 0; i < row.size(); ++i) {
      stream << csvField(row[i]) << (i + 1 == row.size() ? lineEnd : separator);
    }
    // The loop ends a line only after a last field, so an empty row needs its own line end.
    if (row.isEmpty()) stream << lineEnd;
  }
  stream.flush();
  if (stream.status() != QTextStream::Ok || !file.flush()) return failed(path, file.errorString());
  return 0;
}
