/*
 * Settles which USB ids and socket labels the platform and device list use, choosing between the
 * command line and the station's settings file. It remembers in one static string which of the two
 * was chosen, for later messages.
 */
#include "station_options.h"

#include <unistd.h>

#include <ostream>

#include "platform/bridge_usb_ids.h"
#include "qtbridge/socket_names.h"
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

bool applyStationSettings(const GlobalOptions& options, std::ostream& err) {
  station::StationSettings settings;
  usbIdsSource() = "the --usb-id ids";
  // With --sim alone the settings stay empty, so the real station's ids and labels do not reach
  // the bench.
  if (!options.sim || !options.stationRoot.empty()) {
    std::string error;
    const std::string file = station::StationPaths{options.stationRoot}.settingsFile();
    if (options.usbIds.empty()) usbIdsSource() = "the ids in " + file;
    if (!station::readStationSettings(file, &settings, &error)) {
      err << "batchline-cli: " << error << (options.usbIds.empty() ? "" : " (no socket labels used)") << "\n";
      // --usb-id names the ids itself: only the labels are lost.
      if (options.usbIds.empty()) return false;
      // Drops whatever the failed read may have left behind, so that no half-read labels are
      // applied below.
      settings = station::StationSettings();
    }
  }
  platform::setBridgeUsbIds(options.usbIds.empty() ? settings.usbIds : options.usbIds);
  Dlist::setSocketLabels(station::labelsByPort(settings.sockets));
  return true;
}

const std::string& bridgeUsbIdsSource() { return usbIdsSource(); }

void warnWhenRoot(const GlobalOptions& options, std::ostream& err) {
  if (!options.sim && ::geteuid() == 0) err << "batchline-cli: " << station::kRootWarning << "\n";
}

}  // namespace cli
