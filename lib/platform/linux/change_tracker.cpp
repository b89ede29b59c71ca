/*
 * Keeps two maps of what is present, drives by sg index and volumes by path, and reports only
 * differences from them. Each change is appended to the caller's list and the maps are updated
 * with it, so a repeated event announces nothing twice. reset() has to run first, or devices
 * already there would later show up as arrivals and their removal would go unreported.
 */
#include "change_tracker.h"

#include "device_path.h"
#include "volume_table.h"

namespace platform::linuxbackend {
namespace {

std::string drivePath(uint32_t index, InterfaceClass cls) {
  return lowerCase(cls == kInterfaceCdRom ? cdromName(index) : physicalDriveName(index));
}

}  // namespace

void ChangeTracker::reset() {
  drives_.clear();
  volumes_.clear();
  for (const ScsiGenericNode& node : Sysfs(paths_.sys).scsiGenericNodes()) {
    const auto type = deviceTypeOfScsiType(node.scsiType);
    if (type) drives_[node.index] = *type == kDeviceTypeDisk ? kInterfaceDisk : kInterfaceCdRom;
  }
  for (const Volume& volume : listVolumes(paths_)) volumes_[volume.path] = volume.mount.mountId;
}

void ChangeTracker::deviceEvent(const std::string& action, const std::string& subsystem,
                                const std::string& sysname, std::vector<DeviceChange>* out) {
  if (subsystem == "scsi_generic") {
    const auto index = parseSgName(sysname);
    if (!index) return;
    if (action == "add" && drives_.count(*index) == 0) {
      // The type can be read from sysfs only while the device exists, so it is stored here for the
      // removal branch to use.
      const auto type = deviceTypeOfScsiType(Sysfs(paths_.sys).scsiType(*index));
      if (!type) return;  // neither disk nor CD-ROM, or already gone again
      const InterfaceClass cls = *type == kDeviceTypeDisk ? kInterfaceDisk : kInterfaceCdRom;
      drives_[*index] = cls;
      out->push_back({true, cls, drivePath(*index, cls)});
    } else if (action == "remove") {
      const auto it = drives_.find(*index);
      if (it == drives_.end()) return;
      out->push_back({false, it->second, drivePath(*index, it->second)});
      drives_.erase(it);
    }
    return;
  }
  // A block device that goes takes its volume along, even while the mount
  // table still lists the mount of the vanished device.
  if (subsystem == "block" && action == "remove") {
    // Volume keys are device paths in lower case, so with the default folders "sdb1" is looked up
    // as "/dev/sdb1".
    const auto it = volumes_.find(paths_.dev + "/" + lowerCase(sysname));
    if (it == volumes_.end()) return;
    out->push_back({false, kInterfaceVolume, it->first});
    volumes_.erase(it);
  }
}

void ChangeTracker::volumesChanged(std::vector<DeviceChange>* out) {
  std::map<std::string, uint32_t> now;
  for (const Volume& volume : listVolumes(paths_)) now[volume.path] = volume.mount.mountId;
  for (auto it = volumes_.begin(); it != volumes_.end();) {
    const auto current = now.find(it->first);
    // A changed mount id means the volume was mounted anew. Erasing the entry makes the second
    // loop announce it as an arrival, so the removal comes first in the list.
    if (current != now.end() && current->second == it->second) {
      ++it;
      continue;
    }
    out->push_back({false, kInterfaceVolume, it->first});
    it = volumes_.erase(it);
  }
  for (const auto& [path, mountId] : now) {
    if (volumes_.count(path)) continue;
    out->push_back({true, kInterfaceVolume, path});
    volumes_[path] = mountId;
  }
}

}  // namespace platform::linuxbackend
