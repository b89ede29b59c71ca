// A small CSV writer: rows of text fields into one file of a folder.
#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>

class QCSV : public QObject {
  Q_OBJECT
 public:
  explicit QCSV(QObject* parent = nullptr);

  // Writes `rows` to `fileName` inside `folderName` (created with its
  // parents when missing): replacing the file when `overwrite`, appending
  // otherwise. A field holding the separator, a double quote or a line
  // break is quoted (quotes doubled); every other field is written as it
  // is. `fileName` must be a plain name, not a path. 0, or -1 (logged with
  // the file's path) when the file cannot be opened or written.
  [[nodiscard]] int write_raw(const QList<QStringList>& rows, const QString& fileName,
                              const QString& folderName);

  // One field as write_raw writes it.
  QString csvField(const QString& field) const;

  // Why the last write_raw failed ("" after a success).
  const QString& lastError() const { return lastError_; }
  // True when the last write_raw failed because the file exists and
  // `exclusive` is set.
  bool lastFailedAsExisting() const { return existed_; }

  bool overwrite = true;
  // Only a new file is written: an existing one is left as it is and the
  // write fails.
  bool exclusive = false;
  QChar separator = QChar(',');
  QChar lineEnd = QChar('\n');

 private:
  int failed(const QString& path, const QString& why);

  QString lastError_;
  bool existed_ = false;
};
