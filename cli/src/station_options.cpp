#include "station_options.h"

#include <unistd.h>

#include <ostream>

#include "platform/bridge_usb_ids.h"
#include "station/account.h"
#include "station/station_paths.h"
#include "station/station_settings.h"

namespace cli {

bool applyBridgeUsbIds(const GlobalOptions& options, std::ostream& err) {
  std::vector<std::string> ids = options.usbIds;
  if (ids.empty() && (!options.sim || !options.stationRoot.empty())) {
    station::StationSettings settings;
    std::string error;
    if (!station::readStationSettings(station::StationPaths{options.stationRoot}.settingsFile(), &settings,
                                      &error)) {
      err << "batchline-cli: " << error << "\n";
      return false;
    }
    ids = settings.usbIds;
  }
  platform::setBridgeUsbIds(ids);
  return true;
}

void warnWhenRoot(const GlobalOptions& options, std::ostream& err) {
  if (!options.sim && ::geteuid() == 0) err << "batchline-cli: " << station::kRootWarning << "\n";
}

}  // namespace cli
