/*
 * Resolves a settings name that is a symbolic link and hands it back only when its target lies in
 * the working folder.
 */
#include "settings_path.h"

#include <QDir>
#include <QFileInfo>

#include "bridge/log.h"

namespace {

bool insideFolder(const QString& path, const QString& folder) {
  // The added slash keeps a sibling with the same prefix out: with folder /w/app, /w/app/x.ini is
  // inside but /w/app2/x.ini is not.
  return path == folder || path.startsWith(folder.endsWith('/') ? folder : folder + '/');
}

}  // namespace

QString guardedSettingsPath(const QString& name) {
  const QFileInfo info(name);
  if (!info.isSymLink()) return name;
  const QString working = QDir::current().canonicalPath();
  // A dangling link has no canonical path: resolve it by hand.
  QString target = info.canonicalFilePath();
  if (target.isEmpty()) target = QDir::cleanPath(info.absoluteDir().absoluteFilePath(info.symLinkTarget()));
  if (insideFolder(target, working)) return name;
  BL_WLOG(LOG_CRITICAL, L"%ls is a link to %ls outside the working folder; its settings are not read or saved.",
          name.toStdWString().c_str(), target.toStdWString().c_str());
  return QString();
}
