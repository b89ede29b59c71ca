// Where an INI file of the window may be written. The program's INI files
// live in its working folder; a symbolic link there that leads out of it
// (planted to make the program overwrite some other file) is not followed.
#pragma once

#include <QString>

// `name` when it may be read and written: no link, or a link whose target
// lies inside the working folder. Otherwise an empty name, which makes a
// QSettings keep its values in memory only, and one log line naming the
// file.
QString guardedSettingsPath(const QString& name);
