// A short-lived INI file of the window (UI lock, statistics). Made for one
// use; when it is destroyed holding no key at all, the file is deleted.
// A file that exists but cannot be read (no permission, not a file) is
// never deleted or rewritten: such a QIni keeps its values in memory only
// and tells why through readProblem().
#pragma once

#include <QSettings>

class QIni : public QSettings {
 public:
  explicit QIni(const QString& fileName);
  ~QIni() override;

  // Why the file could not be read ("Permission denied", "it is a
  // folder"); empty when it was read or does not exist.
  QString readProblem() const { return problem_; }

 private:
  struct Opened {
    QString path;     // what QSettings gets: empty keeps values in memory only
    QString problem;  // why the file cannot be used
  };
  static Opened open(const QString& fileName);
  explicit QIni(const Opened& opened);

  QString path_;
  QString problem_;
};
