// The operator's choices kept from one start to the next: one INI file in
// the working folder, named after the program, holding the tool settings
// block of the run data.
#pragma once

#include <QSettings>
#include <QString>

#include "qfwupdatedata.h"

class QToolSettings : public QSettings {
 public:
  // The file "<program base name>.ini" in the working folder.
  QToolSettings();
  explicit QToolSettings(const QString& fileName);

  // The program file's name up to its first dot, with ".ini".
  static QString defaultFileName();

  // Reads the block. Values that cannot be read keep their defaults; one
  // log line names them and the file.
  void load();
  void save();

  ToolSettingsData data;

  static ToolSettingsData defaults();
  // Key names by number; key 4 ("DeviceSel") is never read or written.
  static QString keyName(int number);

 private:
  QString reported_;  // what the last load could not read, as logged
};
