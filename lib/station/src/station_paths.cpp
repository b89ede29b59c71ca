/*
 * Picks the first executable udevadm below the root, falling back to the /usr/bin path.
 */
#include "station/station_paths.h"

#include <unistd.h>

namespace station {

std::string StationPaths::udevadm() const {
  for (const char* candidate : {"/usr/bin/udevadm", "/bin/udevadm"}) {
    if (::access(at(candidate).c_str(), X_OK) == 0) return at(candidate);
  }
  return at("/usr/bin/udevadm");
}

}  // namespace station
