/*
 * Reads the key and vector phrases from a small text file into a LockPhrases, whose valid() tells
 * callers whether both were found. Trouble is logged, not thrown, so the caller goes on with
 * phrases that may be empty.
 */
#include "lock_phrases.h"

#include <QFile>

#include "bridge/log.h"
#include "station/lock_phrases_path.h"

QString defaultLockPhrasesPath() { return QString::fromStdString(station::lockPhrasesPath()); }

LockPhrases loadLockPhrases(const QString& path) {
  LockPhrases phrases;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    BL_WLOG(LOG_CRITICAL, L"UI lock phrases %ls cannot be read (%ls): the UI lock cannot set or check a password.",
            path.toStdWString().c_str(), file.errorString().toStdWString().c_str());
    return phrases;
  }
  const auto others = QFile::ReadGroup | QFile::ReadOther;
  if (file.permissions() & others)
    BL_WLOG(LOG_WARNING, L"UI lock phrases %ls can be read by other accounts.", path.toStdWString().c_str());
  while (!file.atEnd()) {
    // Trimming drops the line end and the line's outer spaces, so they do not become part of a
    // phrase.
    const QByteArray line = file.readLine(4096).trimmed();
    if (line.startsWith('#')) continue;
    // "key=abc" gives "abc"; a later key line replaces an earlier one.
    if (line.startsWith("key=")) phrases.key = line.mid(4);
    if (line.startsWith("iv=")) phrases.iv = line.mid(3);
  }
  if (!phrases.valid())
    BL_WLOG(LOG_CRITICAL, L"UI lock phrases %ls lack a key or iv line: the UI lock cannot set or check a password.",
            path.toStdWString().c_str());
  return phrases;
}
