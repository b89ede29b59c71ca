/*
 * Answers questions about storage interfaces by walking the bench anew on each call; nothing is
 * cached between calls. The list functions and the device number lookup share interfacesOf(),
 * which collects the entries of one class either as device paths or as interface paths, while the
 * two volume lookups scan the slots themselves. Every walk calls bringBackReturned() first, before
 * it takes a slot's mutex, and then locks one slot at a time. Lookups write their output only on a
 * match and otherwise return kErrorFileNotFound.
 */
#include "sim_storage_interfaces.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench_nodes.h"
#include "bench_restart.h"
#include "platform/win_error.h"

namespace platform {
namespace {

StorageInterface entry(std::string path, uint32_t type, uint32_t number, InterfaceClass cls, std::string node) {
  StorageInterface e;
  e.path = std::move(path);
  e.deviceType = type;
  e.deviceNumber = number;
  e.usb = true;
  e.interfaceClass = cls;
  e.nodeId = std::move(node);
  return e;
}

// "a" to "z", then "aa", "ab", ...: how Linux names its SCSI disks.
std::string diskLetters(uint32_t number) {
  std::string letters;
  // Counts in base 26 without a zero digit, last letter first, which is why n starts one higher
  // and drops by one before each division. Number 25 gives n = 26 and "z"; number 26 gives n = 27,
  // so "a", then n = 1 and another "a": "aa". The 64-bit n keeps the added one from wrapping at
  // the largest uint32_t.
  for (uint64_t n = uint64_t(number) + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), char('a' + (n - 1) % 26));
  return letters;
}

// The names a Linux machine would give the slot's disk or CD-ROM: disk n
// is /dev/sg<n> and /dev/sd<n-th letter after a> (sda being the machine's
// own disk), CD-ROM n is /dev/sr<n>; the by-path link is formed as udev
// forms it for a USB device, one PCI controller per bus. Call with
// slot.mutex held.
void addLinuxNames(const BenchSlot& slot, StorageInterface* e) {
  e->usbPort = slot.usbPort;
  const bool disk = e->deviceType == kDiskDeviceType;
  if (disk) e->genericNode = "/dev/sg" + std::to_string(e->deviceNumber);
  e->blockNode = disk ? "/dev/sd" + diskLetters(e->deviceNumber) : "/dev/sr" + std::to_string(e->deviceNumber);
  const size_t dash = slot.usbPort.find('-');
  // Without a dash there is no bus and port to split, so the entry keeps its node names but gets
  // no by-path link.
  if (dash == std::string::npos) return;
  char pci[32];
  // atoi stops at the dash and yields the bus. For a disk on port "2-1.4" that is 2, so 0x14 + 2 -
  // 1 = 0x15 and the link is "/dev/disk/by-path/pci-0000:00:15.0-usb-0:1.4:1.0-scsi-0:0:0:0"; a
  // CD-ROM there differs only in its last digit, 1.
  std::snprintf(pci, sizeof pci, "pci-0000:00:%02x.0", 0x14 + std::atoi(slot.usbPort.c_str()) - 1);
  e->byPathLinks = {"/dev/disk/by-path/" + std::string(pci) + "-usb-0:" + slot.usbPort.substr(dash + 1) +
                    ":1.0-scsi-0:0:0:" + (disk ? "0" : "1")};
}

// Interfaces of one class of a present slot, as device paths or as
// interface paths. Call with slot.mutex held.
void addInterfaces(const BenchSlot& slot, InterfaceClass cls, bool devicePaths, std::vector<StorageInterface>* out) {
  if (!slot.present()) return;
  // The list grows across slots, so the loop below must start here; from 0 it would overwrite
  // earlier slots' entries with this slot's USB id and port.
  const size_t before = out->size();
  if (cls == kInterfaceDisk && slot.hasDisk())
    out->push_back(entry(devicePaths ? physicalDrivePath(slot.deviceNumber) : diskInterfacePath(slot),
                         kDiskDeviceType, slot.deviceNumber, cls, diskNodeId(slot)));
  if (cls == kInterfaceCdRom && slot.hasCdRom())
    out->push_back(entry(devicePaths ? cdromPath(slot.cdromNumber) : cdromInterfacePath(slot), kCdRomDeviceType,
                         slot.cdromNumber, cls, cdromNodeId(slot)));
  // A volume has no separate device path, so devicePaths is ignored. It carries the type and
  // number of its disk, which is how interfaceDeviceNumber() leads from a volume to the disk under
  // it.
  if (cls == kInterfaceVolume && slot.hasVolume())
    out->push_back(entry(volumeInterfacePath(slot), kDiskDeviceType, slot.deviceNumber, cls, volumeNodeId(slot)));
  for (size_t i = before; i < out->size(); ++i) {
    (*out)[i].usbId = slot.bridge.config().usbId;
    if (cls != kInterfaceVolume) addLinuxNames(slot, &(*out)[i]);
  }
}

std::vector<StorageInterface> interfacesOf(Bench& bench, InterfaceClass cls, bool devicePaths) {
  bringBackReturned(bench);
  std::vector<StorageInterface> result;
  for (const auto& slot : bench) {
    // Held only while this slot's entries are copied, so the result is not a snapshot of the whole
    // bench at one instant.
    std::lock_guard<std::mutex> lock(slot->mutex);
    addInterfaces(*slot, cls, devicePaths, &result);
  }
  return result;
}

// The size check keeps a lone "/" intact; "/mnt/a//" becomes "/mnt/a".
std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

SimStorageInterfaces::SimStorageInterfaces(Bench& bench) : bench_(bench) {}

std::vector<StorageInterface> SimStorageInterfaces::present() {
  std::vector<StorageInterface> result;
  // Sorting within each class keeps disk 3 ahead of CD-ROM 0; one sort over the joined list would
  // mix the two numberings.
  for (const InterfaceClass cls : {kInterfaceDisk, kInterfaceCdRom}) {
    std::vector<StorageInterface> ofClass = interfacesOf(bench_, cls, true);
    // Ordered by device number; a bridge that came back may have a new one.
    std::sort(ofClass.begin(), ofClass.end(),
              [](const StorageInterface& a, const StorageInterface& b) { return a.deviceNumber < b.deviceNumber; });
    result.insert(result.end(), ofClass.begin(), ofClass.end());
  }
  return result;
}

std::vector<StorageInterface> SimStorageInterfaces::presentOf(InterfaceClass interfaceClass) {
  return interfacesOf(bench_, interfaceClass, false);
}

int32_t SimStorageInterfaces::interfaceDeviceNumber(const std::string& interfacePath, DeviceNumber* out) {
  // Either form of path is accepted, interface paths being tried before device paths.
  for (const bool devicePaths : {false, true}) {
    for (const InterfaceClass cls : {kInterfaceDisk, kInterfaceCdRom, kInterfaceVolume}) {
      for (const StorageInterface& e : interfacesOf(bench_, cls, devicePaths)) {
        if (!samePath(e.path, interfacePath)) continue;
        out->deviceType = e.deviceType;
        out->deviceNumber = e.deviceNumber;
        return kErrorSuccess;
      }
    }
  }
  return kErrorFileNotFound;
}

int32_t SimStorageInterfaces::volumeMountPoint(const std::string& path, std::string* mountPoint) {
  bringBackReturned(bench_);
  for (const auto& slot : bench_) {
    std::lock_guard<std::mutex> lock(slot->mutex);
    if (slot->present() && slot->hasVolume() && samePath(volumeInterfacePath(*slot), path)) {
      *mountPoint = slot->volumeDir;
      return kErrorSuccess;
    }
  }
  return kErrorFileNotFound;
}

int32_t SimStorageInterfaces::volumeInfo(const std::string& mountPoint, VolumeInfo* out) {
  bringBackReturned(bench_);
  const std::string wanted = withoutTrailingSlash(mountPoint);
  for (const auto& slot : bench_) {
    std::lock_guard<std::mutex> lock(slot->mutex);
    // Both sides lose their trailing slashes, so "/mnt/a/" finds a volume on "/mnt/a". Beyond that
    // the text must match exactly; links and relative paths are not resolved.
    if (!slot->present() || !slot->hasVolume() || withoutTrailingSlash(slot->volumeDir) != wanted) continue;
    out->label = slot->medium.volume.label;
    out->fileSystem = slot->medium.volume.fileSystem;
    out->partitionStyle = slot->medium.partitionStyle;
    out->readOnly = slot->medium.volume.readOnly;
    return kErrorSuccess;
  }
  return kErrorFileNotFound;
}

}  // namespace platform
