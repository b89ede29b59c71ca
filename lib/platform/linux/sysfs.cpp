#include "sysfs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace platform::linuxbackend {
namespace fs = std::filesystem;
namespace {

// A small decimal number, all digits, no sign, no leading zeros.
std::optional<uint32_t> parseIndex(const std::string& digits) {
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  uint32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

// The first line of a sysfs attribute as an unsigned number.
std::optional<uint32_t> readNumber(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return parseIndex(line);
}

}  // namespace

std::optional<uint32_t> parseSgName(const std::string& name) {
  if (name.compare(0, 2, "sg") != 0) return std::nullopt;
  return parseIndex(name.substr(2));
}

std::string Sysfs::sgDevice(uint32_t sgIndex) const {
  return root_ + "/class/scsi_generic/sg" + std::to_string(sgIndex) + "/device";
}

int Sysfs::scsiType(uint32_t sgIndex) const {
  const auto type = readNumber(sgDevice(sgIndex) + "/type");
  return type ? static_cast<int>(*type) : -1;
}

uint32_t Sysfs::dmaAlignmentMask(uint32_t sgIndex) const {
  std::error_code ec;
  for (fs::directory_iterator it(sgDevice(sgIndex) + "/block", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (const auto mask = readNumber(it->path() / "queue" / "dma_alignment")) return *mask;
  }
  return 0;
}

bool Sysfs::isUsb(uint32_t sgIndex) const {
  std::error_code ec;
  const fs::path root = fs::canonical(root_, ec);
  if (ec) return false;
  const std::string device = fs::canonical(sgDevice(sgIndex), ec).string();
  if (ec || device.compare(0, root.string().size(), root.string()) != 0) return false;
  return device.find("/usb", root.string().size()) != std::string::npos;
}

std::optional<uint32_t> Sysfs::sgOfBlockDevice(unsigned major, unsigned minor) const {
  const std::string dir = root_ + "/dev/block/" + std::to_string(major) + ":" +
                          std::to_string(minor) + "/device/scsi_generic";
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (const auto index = parseSgName(it->path().filename().string())) return index;
  }
  return std::nullopt;
}

std::vector<ScsiGenericNode> Sysfs::scsiGenericNodes() const {
  std::vector<ScsiGenericNode> nodes;
  std::error_code ec;
  for (fs::directory_iterator it(root_ + "/class/scsi_generic", ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto index = parseSgName(it->path().filename().string());
    if (!index) continue;
    nodes.push_back({*index, scsiType(*index), isUsb(*index)});
  }
  std::sort(nodes.begin(), nodes.end(),
            [](const ScsiGenericNode& a, const ScsiGenericNode& b) { return a.index < b.index; });
  return nodes;
}

}  // namespace platform::linuxbackend
