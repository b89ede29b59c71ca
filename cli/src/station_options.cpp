#include "station_options.h"

#include <unistd.h>

#include <ostream>

#include "platform/bridge_usb_ids.h"
#include "station/account.h"
#include "station/station_paths.h"
#include "station/station_settings.h"

namespace cli {
namespace {

std::string& usbIdsSource() {
  static std::string source = "the --usb-id ids";
  return source;
}

}  // namespace

bool applyBridgeUsbIds(const GlobalOptions& options, std::ostream& err) {
  std::vector<std::string> ids = options.usbIds;
  usbIdsSource() = "the --usb-id ids";
  if (ids.empty() && (!options.sim || !options.stationRoot.empty())) {
    station::StationSettings settings;
    std::string error;
    const std::string file = station::StationPaths{options.stationRoot}.settingsFile();
    usbIdsSource() = "the ids in " + file;
    if (!station::readStationSettings(file, &settings, &error)) {
      err << "batchline-cli: " << error << "\n";
      return false;
    }
    ids = settings.usbIds;
  }
  platform::setBridgeUsbIds(ids);
  return true;
}

const std::string& bridgeUsbIdsSource() { return usbIdsSource(); }

void warnWhenRoot(const GlobalOptions& options, std::ostream& err) {
  if (!options.sim && ::geteuid() == 0) err << "batchline-cli: " << station::kRootWarning << "\n";
}

}  // namespace cli
