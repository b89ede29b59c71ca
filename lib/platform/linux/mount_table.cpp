#include "mount_table.h"

#include <fstream>
#include <sstream>

namespace platform::linuxbackend {
namespace {

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string digits = text.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

std::vector<MountEntry> readMountInfo(const std::string& mountinfoPath) {
  std::vector<MountEntry> entries;
  std::ifstream in(mountinfoPath);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, word;
    if (!(fields >> id >> parent >> device >> root >> point)) continue;
    // Optional fields end at "-"; then file system type and source.
    while (fields >> word && word != "-") {
    }
    std::string type, source;
    fields >> type >> source;
    entries.push_back({device, unescape(point), unescape(source)});
  }
  return entries;
}

std::vector<std::string> readSwaps(const std::string& swapsPath) {
  std::vector<std::string> devices;
  std::ifstream in(swapsPath);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device;
    if (fields >> device) devices.push_back(unescape(device));
  }
  return devices;
}

}  // namespace platform::linuxbackend
