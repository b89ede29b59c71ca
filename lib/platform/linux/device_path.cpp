/*
 * Translates between sg indexes, Windows-style names and the node to open. A Windows-style name is
 * resolved from its text alone, whereas a block device is looked up in sysfs by its device number.
 * Both routes end in an sg index, from which the node below the configured device folder is built.
 */
#include "device_path.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>

#include "platform/win_error.h"

namespace platform::linuxbackend {
namespace {

const std::string kWindowsPrefix = "\\\\.\\";
const char* const kWindowsNames[] = {"PHYSICALDRIVE", "CDROM"};

bool startsWithNoCase(const std::string& text, size_t at, const std::string& word) {
  // This length check must come first: std::equal reads word.size() characters from `at` without
  // looking for the end of text.
  if (text.size() < at + word.size()) return false;
  return std::equal(word.begin(), word.end(), text.begin() + at, [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  });
}

}  // namespace

std::optional<uint32_t> deviceTypeOfScsiType(int scsiType) {
  if (scsiType == kScsiTypeDisk) return kDeviceTypeDisk;
  if (scsiType == kScsiTypeCdrom) return kDeviceTypeCdrom;
  return std::nullopt;
}

std::string physicalDriveName(uint32_t sgIndex) {
  return kWindowsPrefix + kWindowsNames[0] + std::to_string(sgIndex);
}

std::string cdromName(uint32_t sgIndex) {
  return kWindowsPrefix + kWindowsNames[1] + std::to_string(sgIndex);
}

bool isWindowsDeviceName(const std::string& path) { return path.compare(0, 4, kWindowsPrefix) == 0; }

std::optional<uint32_t> sgIndexOfWindowsName(const std::string& path) {
  if (!isWindowsDeviceName(path)) return std::nullopt;
  for (const std::string name : kWindowsNames) {
    if (startsWithNoCase(path, kWindowsPrefix.size(), name)) {
      // The text after the name is put behind "sg" so that parseSgName judges the number:
      // "\\.\CDROM3" is passed on as "sg3".
      return parseSgName("sg" + path.substr(kWindowsPrefix.size() + name.size()));
    }
  }
  return std::nullopt;
}

int32_t nativeOpenPath(const std::string& path, const LinuxPaths& paths, std::string* nativePath) {
  if (isWindowsDeviceName(path)) {
    const auto index = sgIndexOfWindowsName(path);
    if (!index) return kErrorFileNotFound;
    *nativePath = paths.dev + "/sg" + std::to_string(*index);
    return kErrorSuccess;
  }
  struct stat st {};
  // stat() follows links, so a link to /dev/sdc is treated like the node itself. st_rdev is the
  // number of the device the node stands for, not of the file system holding it.
  if (::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
    const auto index = Sysfs(paths.sys).sgOfBlockDevice(major(st.st_rdev), minor(st.st_rdev));
    if (!index) return kErrorPathNotFound;
    *nativePath = paths.dev + "/sg" + std::to_string(*index);
    return kErrorSuccess;
  }
  // Anything else (an sg node, a missing path, a file) is opened as given:
  // open() then reports what the system says about it.
  *nativePath = path;
  return kErrorSuccess;
}

}  // namespace platform::linuxbackend
