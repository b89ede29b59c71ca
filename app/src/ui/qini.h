// A short-lived INI file of the window (UI lock, statistics). Made for one
// use; when it is destroyed holding no key at all, the file is deleted.
#pragma once

#include <QSettings>

class QIni : public QSettings {
 public:
  explicit QIni(const QString& fileName);
  ~QIni() override;

 private:
  QString path_;
};
