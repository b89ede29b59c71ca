/*
 * Turns a sysfs device into its udev database entry and reads the properties found there.
 * udevIdOf() builds the entry id from the device folder, udevProperties() parses that entry, and
 * decodeUdevEscapes() is applied to single values by the caller, since parsing leaves escapes as
 * they are.
 */
#include "udev_database.h"

#include <filesystem>
#include <fstream>

#include "sysfs_attribute.h"

namespace platform::linuxbackend {
namespace fs = std::filesystem;
namespace {

constexpr size_t kMaxLines = 1000;  // a record is a few dozen lines

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

UdevProperties udevProperties(const std::string& dataDir, const std::string& id) {
  UdevProperties properties;
  if (id.empty() || id.find('/') != std::string::npos || id == "." || id == "..") return properties;
  std::ifstream in(dataDir + "/" + id);
  std::string line;
  for (size_t count = 0; in && count < kMaxLines && std::getline(in, line); ++count) {
    if (line.compare(0, 2, "E:") != 0) continue;
    // The first '=' splits name from value, so a value may hold more of them. "E:ID_FS_TYPE=exfat"
    // has it at 12, which gives a name of 10 characters from position 2.
    const size_t equals = line.find('=', 2);
    if (equals == std::string::npos || equals == 2) continue;
    properties[line.substr(2, equals - 2)] = line.substr(equals + 1);
  }
  return properties;
}

std::string udevIdOf(const std::string& devicePath) {
  const std::string subsystem = linkName(devicePath + "/subsystem");
  if (const auto numbers = readAttribute(devicePath + "/dev")) {
    // A block device with "8:17" in its dev attribute becomes "b8:17".
    if (!numbers->empty()) return (subsystem == "block" ? "b" : "c") + *numbers;
  }
  if (subsystem.empty()) return {};
  return "+" + subsystem + ":" + fs::path(devicePath).filename().string();
}

std::string decodeUdevEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // All four characters must be there: "My\x20Disk" becomes "My Disk", while a cut-off or
    // non-hex escape is copied unchanged.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      const int high = hexDigit(text[i + 2]);
      const int low = hexDigit(text[i + 3]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace platform::linuxbackend
