/*
 * Matches a mount point against a fixed list, in which only /boot also covers paths below it.
 */
#include "system_mounts.h"

namespace platform::linuxbackend {

bool isSystemMountPoint(const std::string& point) {
  return point == "/" || point == "/boot" || point.compare(0, 6, "/boot/") == 0 || point == "/usr" ||
         point == "/var" || point == "/home" || point == "[SWAP]";
}

}  // namespace platform::linuxbackend
