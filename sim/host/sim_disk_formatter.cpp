/*
 * Plays a quick format on a bench bridge: it checks the label, finds the bridge by device path,
 * waits the drive's format time, empties the volume folder and then records the new medium. The
 * medium is changed only once the folder is empty, so a failure part-way leaves the old
 * description in place. The caller must hold no slot mutex, since the host calls take it
 * themselves.
 */
#include "sim_disk_formatter.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/sim_host.h"
#include "sim/bridge.h"
#include "platform/win_error.h"

namespace platform {
namespace fs = std::filesystem;

int32_t SimDiskFormatter::format(const DiskFormatRequest& request, DiskFormatReport* report) {
  *report = DiskFormatReport();
  const std::string why = labelProblem(request.fileSystem, request.label);
  if (!why.empty()) {
    report->error = request.devicePath + ": label \"" + request.label + "\" refused: " + why;
    return kErrorInvalidParameter;
  }
  for (size_t i = 0; i < host_.bridgeCount(); ++i) {
    if (host_.devicePath(i) != request.devicePath) continue;
    // A copy: edits reach the bench only through setMedium() below.
    sim::MediumConfig medium = host_.medium(i);
    if (medium.hasVolume && medium.volume.readOnly) {
      report->error = request.devicePath + ": the volume is read-only";
      return kErrorAccessDenied;
    }
    // The drive's own time for the format, outside every bench lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(host_.bridge(i).config().timing.quickFormatMs));
    // A quick format leaves an empty volume: the folder's content goes.
    const std::string folder = host_.volumeFolder(i);
    // The folder itself stays, as it is reported as the mount point; the first error ends the
    // walk.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      fs::remove_all(it->path(), ec);
      if (ec) break;
    }
    if (ec) {
      report->error = request.devicePath + ": cannot empty the volume folder " + folder + ": " + ec.message();
      return kErrorIoDevice;
    }
    medium.partitionStyle = partitionStyleName(request.partitionStyle);
    medium.hasVolume = true;
    medium.volume.label = request.label;
    medium.volume.fileSystem = fileSystemName(request.fileSystem);
    host_.setMedium(i, medium);
    // setMedium() announces only a volume that appears or goes, so replacing an existing one needs
    // this call.
    if (announceVolume_) announceVolume_(i);
    report->mountPoint = folder;
    report->log.push_back("formatted " + medium.partitionStyle + " " + medium.volume.fileSystem + " \"" +
                          request.label + "\" at " + folder);
    return 0;
  }
  report->error = request.devicePath + ": no such disk on the bench";
  return kErrorFileNotFound;
}

}  // namespace platform
