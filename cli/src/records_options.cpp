#include "records_options.h"

#include <unistd.h>

#include <ostream>

#include "station/account.h"
#include "station/station_paths.h"
#include "station/station_settings.h"

namespace cli {

bool recordsTarget(const GlobalOptions& options, RecordsTarget* out, std::ostream& err) {
  *out = RecordsTarget();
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
  out->url = !options.records.empty() ? options.records : settings.recordsDatabase;
  out->chosen = !out->url.empty();
  if (!out->chosen) out->url = kLocalRecords;
  out->localUrl = out->url.rfind("sqlite:", 0) == 0 ? out->url : kLocalRecords;
  out->station = settings.name;
  if (out->station.empty()) {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) out->station = host;
  }
  return true;
}

records::RunRecord runBase(const RecordsTarget& target) {
  records::RunRecord base;
  base.station = target.station;
  base.operatorAccount = station::currentAccount().name;
  return base;
}

}  // namespace cli
