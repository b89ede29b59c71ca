/*
 * Navigates the device tree through the file system, using canonical paths as node ids. nodeOf is
 * the gate: parent, children and usbDeviceOf pass their argument through it first, so an id that
 * is gone or lies outside the tree gives nothing. parent and children share one list of class
 * folders, so climbing from a listed child leads back to its node. The constructor sets devices_
 * once; if it stays empty, nodeOf refuses every path.
 */
#include "sysfs_tree.h"

#include <algorithm>
#include <filesystem>

namespace platform::linuxbackend {
namespace fs = std::filesystem;
namespace {

// Class folders whose entries are nodes of their own below the device.
const char* const kLookedThrough[] = {"block", "scsi_generic"};

// Links such as "driver" lead elsewhere in sysfs, and plain attribute folders such as "power" have
// no "uevent" file, so neither counts as a device.
bool isDeviceFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec) && !fs::is_symlink(path, ec) && fs::exists(path / "uevent", ec);
}

// Checks the half-open range [from, to). An empty range is false, which is how "2-" and "2-1..4"
// get refused.
bool allDigits(const std::string& text, size_t from, size_t to) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Device folders directly below `dir` (no links, no endpoints), in natural order.
std::vector<std::string> deviceFoldersIn(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, 3, "ep_") == 0 || !isDeviceFolder(it->path())) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end(), naturalLess);
  return names;
}

}  // namespace

bool isUsbPortDeviceName(const std::string& name) {
  const size_t dash = name.find('-');
  if (dash == std::string::npos || !allDigits(name, 0, dash)) return false;
  // For "2-1.4" the loop checks "1" and then "4". An interface such as "2-1:1.0" fails, because
  // its first part is "1:1".
  size_t from = dash + 1;
  while (true) {
    const size_t dot = name.find('.', from);
    const size_t to = dot == std::string::npos ? name.size() : dot;
    if (!allDigits(name, from, to) || to - from > 3) return false;
    if (dot == std::string::npos) return true;
    from = dot + 1;
  }
}

bool isRootHubName(const std::string& name) {
  return name.compare(0, 3, "usb") == 0 && name.size() <= 6 && allDigits(name, 3, name.size());
}

bool naturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = a[i] >= '0' && a[i] <= '9';
    const bool db = b[j] >= '0' && b[j] <= '9';
    if (da && db) {
      size_t ei = i, ej = j;
      while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
      while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
      // Compare the runs as numbers without converting them (they may be long).
      std::string ra = a.substr(i, ei - i), rb = b.substr(j, ej - j);
      // For a run of zeros the search finds nothing and min clips the count to the length, so "0"
      // and "00" both become empty and equal.
      ra.erase(0, std::min(ra.find_first_not_of('0'), ra.size()));
      rb.erase(0, std::min(rb.find_first_not_of('0'), rb.size()));
      // Without leading zeros the longer run is the larger number, so "2" sorts before "10"; at
      // equal length, text order is numeric order.
      if (ra.size() != rb.size()) return ra.size() < rb.size();
      if (ra != rb) return ra < rb;
      // Runs of equal value can differ in length ("1" and "01"), so each index moves to the end of
      // its own run.
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // A name that runs out first sorts first: "2-1" before "2-1.1". "sd1" and "sd01" both have
  // nothing left, so neither is less.
  return a.size() - i < b.size() - j;
}

SysfsTree::SysfsTree(const std::string& sysRoot) {
  std::error_code ec;
  // nodeOf compares canonical paths as text, so a root reached through a link has to be resolved
  // here too or nothing would match.
  const fs::path devices = fs::canonical(fs::path(sysRoot) / "devices", ec);
  if (!ec) devices_ = devices.string();
}

std::optional<std::string> SysfsTree::nodeOf(const std::string& path) const {
  if (devices_.empty() || path.empty()) return std::nullopt;
  std::error_code ec;
  const fs::path node = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  const std::string text = node.string();
  // The length test excludes the devices folder itself and keeps the index below in range. The
  // slash test rejects a sibling folder whose name merely begins the same way.
  if (text.size() <= devices_.size() + 1 || text.compare(0, devices_.size(), devices_) != 0 ||
      text[devices_.size()] != '/')
    return std::nullopt;
  if (!isDeviceFolder(node)) return std::nullopt;
  return text;
}

std::optional<std::string> SysfsTree::parent(const std::string& nodeId) const {
  const auto node = nodeOf(nodeId);
  if (!node) return std::nullopt;
  // From ".../1:0:0:0/block/sdb" the climb first meets "block", which is no device folder but is
  // on the list, and then returns ".../1:0:0:0".
  fs::path up = fs::path(*node).parent_path();
  while (up.string().size() > devices_.size()) {
    if (isDeviceFolder(up)) return up.string();
    // Only class folders are looked through; anything else ends the climb.
    const std::string name = up.filename().string();
    if (std::find(std::begin(kLookedThrough), std::end(kLookedThrough), name) == std::end(kLookedThrough))
      return std::nullopt;
    up = up.parent_path();
  }
  return std::nullopt;
}

std::vector<std::string> SysfsTree::children(const std::string& nodeId) const {
  std::vector<std::string> result;
  const auto node = nodeOf(nodeId);
  if (!node) return result;
  const fs::path dir(*node);
  for (const std::string& name : deviceFoldersIn(dir)) result.push_back((dir / name).string());
  // The array's order puts block devices before generic nodes. The class folder stays part of the
  // id, as in ".../block/sdb".
  for (const char* folder : kLookedThrough) {
    for (const std::string& name : deviceFoldersIn(dir / folder))
      result.push_back((dir / folder / name).string());
  }
  return result;
}

// Works on the text alone, so it also serves a node that has since gone; an id from outside the
// tree comes back unchanged.
std::string SysfsTree::pathBelowDevices(const std::string& nodeId) const {
  if (nodeId.size() <= devices_.size() || nodeId.compare(0, devices_.size(), devices_) != 0) return nodeId;
  return nodeId.substr(devices_.size() + 1);
}

bool SysfsTree::underUsbDevice(const std::string& nodeId) const { return usbDeviceOf(nodeId).has_value(); }

// Starts with the node itself and returns the nearest match, so a disk at "2-1.4" behind a hub at
// "2-1" gives "2-1.4".
std::optional<std::string> SysfsTree::usbDeviceOf(const std::string& nodeId) const {
  std::optional<std::string> node = nodeOf(nodeId);
  while (node) {
    const fs::path path(*node);
    std::error_code ec;
    if (isUsbPortDeviceName(path.filename().string()) && fs::exists(path / "idVendor", ec)) return node;
    node = parent(*node);
  }
  return std::nullopt;
}

}  // namespace platform::linuxbackend
