// The udev database: one file per device in /run/udev/data, named
// "b<major>:<minor>" for a block device, "c<major>:<minor>" for a character
// device and "+<subsystem>:<name>" for a device without a node. Its "E:"
// lines hold the device's properties (ID_FS_TYPE=exfat, ...).
#pragma once

#include <map>
#include <string>

namespace platform::linuxbackend {

using UdevProperties = std::map<std::string, std::string>;

// The properties of database entry `id` in folder `dataDir`; empty when the
// entry is missing or unreadable. An id that could leave the folder gives
// nothing.
UdevProperties udevProperties(const std::string& dataDir, const std::string& id);

// The entry id of the sysfs device at `devicePath` (see above); empty when
// the device says neither its numbers nor its subsystem.
std::string udevIdOf(const std::string& devicePath);

// Undoes udev's \xNN escapes (ID_FS_LABEL_ENC and friends).
std::string decodeUdevEscapes(const std::string& text);

}  // namespace platform::linuxbackend
