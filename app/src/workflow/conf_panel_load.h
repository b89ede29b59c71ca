// Fills the parameter panel block of the run data from a configuration
// file, the same way for the window's panel and for the command line.
#pragma once

#include <QString>

#include "qfwupdatedata.h"

// Tags of the configuration file keys the parameter panel shows.
namespace panel_tags {
constexpr int32_t kTagVid = 3;
constexpr int32_t kTagPid = 4;
constexpr int32_t kTagProduct = 5;
constexpr int32_t kTagManufacture = 6;
constexpr int32_t kTagSerial = 7;
constexpr int32_t kTagScsiVendor = 12;
constexpr int32_t kTagScsiProduct = 13;
constexpr int32_t kTagDiskIps = 21;
constexpr int32_t kTagCdromCfg = 42;
constexpr int32_t kTagBcdDevice = 48;
}  // namespace panel_tags

// Reads `cfgFile` (with the version of `binFlashFile` choosing the key
// sizes; none when empty) into `values`. 0, or the parser's status when the
// file cannot be read; `values` is then unchanged.
[[nodiscard]] int loadConfPanelValues(const QString& cfgFile, const QString& binFlashFile,
                                      ConfPanelValues* values);
