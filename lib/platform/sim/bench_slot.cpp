/*
 * Sets up a bench slot and forms the Windows-style device paths it is opened by. A slot with a
 * disk goes by its disk number, otherwise by its CD-ROM number, so the path has to be formed after
 * both are set.
 */
#include "bench_slot.h"

namespace platform {

BenchSlot::BenchSlot(const sim::BridgeConfig& config, std::string slotKey, uint32_t diskNumber,
                     uint32_t cdrom, std::string folder)
    : bridge(config),
      key(std::move(slotKey)),
      volumeDir(std::move(folder)),
      deviceNumber(diskNumber),
      cdromNumber(cdrom),
      medium(config.medium) {
  updatePath();
}

void BenchSlot::updatePath() { path = hasDisk() ? physicalDrivePath(deviceNumber) : cdromPath(cdromNumber); }

std::string physicalDrivePath(uint32_t number) { return "\\\\.\\PHYSICALDRIVE" + std::to_string(number); }

std::string cdromPath(uint32_t number) { return "\\\\.\\CDROM" + std::to_string(number); }

}  // namespace platform
