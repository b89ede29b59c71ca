// What --device may name, besides the program's own device and interface
// paths (\\.\PHYSICALDRIVEn, \\.\CDROMn, \\?\...): a Linux node (/dev/sgN,
// /dev/sdX, /dev/srN), a /dev/disk/by-path/... link, a USB port path
// ("1-3.2") or a socket label of the station. Each is matched against the
// names the OS layer gives the present disks and CD-ROMs; only the matched
// device's own path is ever opened.
#pragma once

#include <string>

namespace cli {

// Sets *path to the device path `name` stands for. A name in the program's
// own form is taken as it is. False with a one-line *error naming `name`
// when no present device has it, or when it names more than one bridge.
bool resolveDeviceName(const std::string& name, std::string* path, std::string* error);

// Whether two device or interface paths are one (paths are not case-sensitive).
bool samePath(const std::string& a, const std::string& b);

}  // namespace cli
