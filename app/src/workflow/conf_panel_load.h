// Fills the parameter panel block of the run data from a configuration
// file, the same way for the window's panel and for the command line.
#pragma once

#include <QString>

#include "qfwupdatedata.h"

// Reads `cfgFile` (with the version of `binFlashFile` choosing the key
// sizes; none when empty) into `values`. 0, or the parser's status when the
// file cannot be read; `values` is then unchanged.
[[nodiscard]] int loadConfPanelValues(const QString& cfgFile, const QString& binFlashFile,
                                      ConfPanelValues* values);
