/*
 * Works out where run records go and whose they are, from the global options and the station's
 * settings. recordsTarget has to run first, because runBase copies the station name it found into
 * the new record.
 */
#include "records_options.h"

#include <ostream>

#include "station/account.h"
#include "station/station_paths.h"
#include "station/station_settings.h"

namespace cli {

// *out is reset at the start, so after a failure it holds defaults.
bool recordsTarget(const GlobalOptions& options, RecordsTarget* out, std::ostream& err) {
  *out = RecordsTarget();
  // Keeps its default values when the read below is skipped.
  station::StationSettings settings;
  // As for the USB ids: the simulated bench reads a station's settings only
  // when --station-root names one.
  if (!options.sim || !options.stationRoot.empty()) {
    std::string error;
    if (!station::readStationSettings(station::StationPaths{options.stationRoot}.settingsFile(), &settings,
                                      &error)) {
      err << "batchline-cli: " << error << "\n";
      return false;
    }
  }
  // The cast assigns only the base part; the two fields added by the derived struct are set next.
  static_cast<records::RecordsTarget&>(*out) = records::recordsTarget(options.records, settings.recordsDatabase);
  out->station = records::stationName(settings.name);
  out->serialSource = settings.serialSource;
  return true;
}

records::RunRecord runBase(const RecordsTarget& target) {
  records::RunRecord base;
  base.station = target.station;
  base.operatorAccount = station::currentAccount().name;
  return base;
}

}  // namespace cli
