/*
 * Judges a format request for the simulated bench and answers with an error code plus a text in
 * the report; no drive is touched here.
 */
#include "sim_disk_formatter.h"

#include "platform/sim_host.h"
#include "platform/win_error.h"

namespace platform {

int32_t SimDiskFormatter::format(const DiskFormatRequest& request, DiskFormatReport* report) {
  *report = DiskFormatReport();
  // The label is judged before the path, so a bad label on an unknown disk yields
  // kErrorInvalidParameter.
  const std::string why = labelProblem(request.fileSystem, request.label);
  if (!why.empty()) {
    report->error = request.devicePath + ": label \"" + request.label + "\" refused: " + why;
    return kErrorInvalidParameter;
  }
  for (size_t i = 0; i < host_.bridgeCount(); ++i) {
    if (host_.devicePath(i) != request.devicePath) continue;
    report->error = request.devicePath + ": the bench has no volumes to format";
    return kErrorNotSupported;
  }
  report->error = request.devicePath + ": no such disk on the bench";
  return kErrorFileNotFound;
}

}  // namespace platform
