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
  quoted.replace("\"", "\"\"");
  return "\"" + quoted + "\"";
}

int QCSV::write_raw(const QList<QStringList>& rows, const QString& fileName, const QString& folderName) {
  const QString path = QDir(folderName).filePath(fileName);
  if ((fileName.contains('/') || fileName.contains('\\') || fileName == "." ||
                                    fileName == "..")) {
    BL_WLOG(LOG_CRITICAL, L"Open %s failed.", path.toStdWString().c_str());
    return -1;
  }
  if (!QDir().mkpath(folderName)) {
    BL_WLOG(LOG_CRITICAL, L"Open %s failed.", path.toStdWString().c_str());
    return -1;
  }
  QFile file(path);
  const QIODevice::OpenMode mode =
      QIODevice::WriteOnly | QIODevice::Text | (overwrite ? QIODevice::Truncate : QIODevice::Append);
  if (!file.open(mode)) {
    BL_WLOG(LOG_CRITICAL, L"Open %s failed.", path.toStdWString().c_str());
    return -1;
  }
  QTextStream stream(&file);
  for (const QStringList& row : rows) {
    for (int i = 0; i < row.size(); ++i) {
      stream << csvField(row[i]) << (i + 1 == row.size() ? lineEnd : separator);
    }
    if (row.isEmpty()) stream << lineEnd;
  }
  stream.flush();
  if (stream.status() != QTextStream::Ok || !file.flush()) {
    BL_WLOG(LOG_CRITICAL, L"Open %s failed.", path.toStdWString().c_str());
    return -1;
  }
  return 0;
}
