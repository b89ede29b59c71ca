/*
 * Builds the lock phrases' path below Qt's generic configuration folder, by default ~/.config on
 * Linux.
 */
#include "station/lock_phrases_path.h"

#include <QStandardPaths>

namespace station {

std::string lockPhrasesPath() {
  return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/batchline/ui_lock_phrases")
      .toStdString();
}

}  // namespace station
