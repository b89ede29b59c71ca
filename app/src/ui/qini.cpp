/*
 * Tries the file before QSettings gets it, and removes it on destruction once no key is left.
 */
#include "qini.h"

#include <QFile>
#include <QFileInfo>

#include "settings_path.h"

QIni::Opened QIni::open(const QString& fileName) {
  const QString path = guardedSettingsPath(fileName);
  if (path.isEmpty() || !QFileInfo::exists(path)) return {path, {}};
  QString problem;
  QFile file(path);
  if (QFileInfo(path).isDir()) {
    problem = "it is a folder";
  } else if (!file.open(QIODevice::ReadOnly)) {
    problem = file.errorString();
  }
  return {problem.isEmpty() ? path : QString(), problem};
}

QIni::QIni(const QString& fileName) : QIni(open(fileName)) {}

QIni::QIni(const Opened& opened)
    : QSettings(opened.path, QSettings::IniFormat), path_(QSettings::fileName()), problem_(opened.problem) {}

QIni::~QIni() {
  if (!allKeys().isEmpty() || path_.isEmpty() || !problem_.isEmpty()) return;
  // Pending changes go out first, so the base class destructor, which runs after this one, has
  // nothing to write that would recreate the file.
  sync();
  QFile::remove(path_);
}
