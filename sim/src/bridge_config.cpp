/*
 * Field-by-field equality for the bench configuration types. The bridge comparison builds on the
 * others, since its faults, restart, medium, Opal and timing members are compared with their own
 * operators.
 */
#include "sim/bridge_config.h"

#include <tuple>

namespace sim {

bool operator==(const FaultSpec& a, const FaultSpec& b) {
  // std::tie compares references in order without copying; both lists must name the same fields in
  // the same order, and a field left out of both is ignored by the comparison.
  return std::tie(a.kind, a.code, a.status, a.command, a.opcode, a.skip, a.count) ==
         std::tie(b.kind, b.code, b.status, b.command, b.opcode, b.skip, b.count);
}

bool operator==(const RestartBehaviour& a, const RestartBehaviour& b) {
  return std::tie(a.delayMs, a.newDeviceNumber, a.neverReturns, a.comesBackAs, a.cdromLateMs) ==
         std::tie(b.delayMs, b.newDeviceNumber, b.neverReturns, b.comesBackAs, b.cdromLateMs);
}

bool operator==(const MediumConfig& a, const MediumConfig& b) {
  // Volume fields count even when hasVolume is false, so two media without a volume but with
  // different labels are unequal.
  return std::tie(a.partitionStyle, a.hasVolume, a.volume.label, a.volume.fileSystem, a.volume.readOnly) ==
         std::tie(b.partitionStyle, b.hasVolume, b.volume.label, b.volume.fileSystem, b.volume.readOnly);
}

// A new configuration field has to be added to both lists, or configurations differing only in it
// compare equal.
bool operator==(const BridgeConfig& a, const BridgeConfig& b) {
  return std::tie(a.name, a.modelId, a.productRevision, a.vendor, a.product, a.usbId, a.peripheralType,
                  a.jedecId, a.flashSize, a.maxBufSize, a.alignmentMask, a.srbType, a.maxTransferLength,
                  a.rejectedCommands, a.faults, a.seed, a.icId, a.trackId, a.bootMode,
                  a.imageFiles, a.fwVersion, a.fwDate, a.restart, a.plugInMs, a.opal, a.presentsDisk,
                  a.presentsCdRom, a.medium, a.vendorCommands, a.timing) ==
         std::tie(b.name, b.modelId, b.productRevision, b.vendor, b.product, b.usbId, b.peripheralType,
                  b.jedecId, b.flashSize, b.maxBufSize, b.alignmentMask, b.srbType, b.maxTransferLength,
                  b.rejectedCommands, b.faults, b.seed, b.icId, b.trackId, b.bootMode,
                  b.imageFiles, b.fwVersion, b.fwDate, b.restart, b.plugInMs, b.opal, b.presentsDisk,
                  b.presentsCdRom, b.medium, b.vendorCommands, b.timing);
}

}  // namespace sim
