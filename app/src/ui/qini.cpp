#include "qini.h"

#include <QFile>

#include "settings_path.h"

QIni::QIni(const QString& fileName)
    : QSettings(guardedSettingsPath(fileName), QSettings::IniFormat), path_(QSettings::fileName()) {}

QIni::~QIni() {
  if (!allKeys().isEmpty() || path_.isEmpty()) return;
  sync();
  QFile::remove(path_);
}
