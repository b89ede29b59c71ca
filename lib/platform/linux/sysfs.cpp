/*
 * Answers questions about SCSI generic nodes from sysfs. The lookups by index start at the path
 * built by sgDevice: attributes are read there, the queue limits lie below its "block" folder, and
 * SysfsTree climbs from it to a USB ancestor. Only the root path is kept, so each call reads the
 * files afresh and a device may vanish between two calls. Missing data becomes -1, 0, false, an
 * empty string or nothing, not an error.
 */
#include "sysfs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/bridge_usb_ids.h"
#include "sysfs_attribute.h"
#include "sysfs_tree.h"

namespace platform::linuxbackend {
namespace fs = std::filesystem;
namespace {

// A small decimal number, all digits, no sign, no leading zeros.
std::optional<uint32_t> parseIndex(const std::string& digits) {
  // Nine digits give at most 999999999, which fits 32 bits, so the loop needs no overflow check.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  // Refusing "01" leaves one spelling for each index; a lone "0" still passes.
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  uint32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

// "idVendor:idProduct" of a USB device folder; empty when it shows none.
std::string usbIdOf(const std::string& usbDevice) {
  std::string id;
  const auto vendor = readAttribute(usbDevice + "/idVendor");
  const auto product = readAttribute(usbDevice + "/idProduct");
  // The id handed out is the one parseUsbId writes; when it refuses the pair, the result is empty.
  if (!vendor || !product || !parseUsbId(*vendor + ":" + *product, &id)) return {};
  return id;
}

}  // namespace

std::optional<uint32_t> parseSgName(const std::string& name) {
  // A name shorter than two characters compares unequal here, so substr(2) cannot throw. A bare
  // "sg" leaves no digits and is refused by parseIndex.
  if (name.compare(0, 2, "sg") != 0) return std::nullopt;
  return parseIndex(name.substr(2));
}

std::string Sysfs::sgDevice(uint32_t sgIndex) const {
  return root_ + "/class/scsi_generic/sg" + std::to_string(sgIndex) + "/device";
}

int Sysfs::scsiType(uint32_t sgIndex) const {
  const auto type = readDecimal(sgDevice(sgIndex) + "/type");
  return type ? static_cast<int>(*type) : -1;
}

uint32_t Sysfs::dmaAlignmentMask(uint32_t sgIndex) const {
  std::error_code ec;
  // The first block device whose queue shows a mask decides; one without the attribute is passed
  // over.
  for (fs::directory_iterator it(sgDevice(sgIndex) + "/block", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (const auto mask = readDecimal((it->path() / "queue" / "dma_alignment").string())) return *mask;
  }
  return 0;
}

bool Sysfs::isUsb(uint32_t sgIndex) const {
  const SysfsTree tree(root_);
  const auto node = tree.nodeOf(sgDevice(sgIndex));
  return node && tree.underUsbDevice(*node);
}

std::string Sysfs::blockName(uint32_t sgIndex) const {
  std::error_code ec;
  // Returns at the first entry; an error and an empty folder both skip the body and give the empty
  // name.
  for (fs::directory_iterator it(sgDevice(sgIndex) + "/block", ec), end; !ec && it != end;
       it.increment(ec)) {
    return it->path().filename().string();
  }
  return {};
}

uint32_t Sysfs::maxTransferLength(uint32_t sgIndex) const {
  const std::string name = blockName(sgIndex);
  if (name.empty()) return 0;
  const std::string queue = sgDevice(sgIndex) + "/block/" + name + "/queue/";
  // 0 stands for "no limit found yet", and attributes that read 0 are ignored. With 1024 and 512
  // the smaller wins, giving 524288 bytes.
  uint64_t kib = 0;
  for (const char* attribute : {"max_hw_sectors_kb", "max_sectors_kb"}) {
    const auto value = readDecimal(queue + attribute);
    if (value && *value > 0 && (kib == 0 || *value < kib)) kib = *value;
  }
  // readDecimal lets through up to 999999999 KiB, more bytes than 32 bits hold, so the product is
  // formed in 64 bits and clamped.
  return static_cast<uint32_t>(std::min<uint64_t>(kib * 1024, std::numeric_limits<uint32_t>::max()));
}

std::optional<uint32_t> Sysfs::sgOfBlockDevice(unsigned major, unsigned minor) const {
  // For 8:16 this is <root>/dev/block/8:16/device/scsi_generic, whose entry is named after the
  // node, such as "sg1".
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
    const SysfsTree tree(root_);
    const auto node = tree.nodeOf(sgDevice(*index));
    // A node that cannot be resolved is still listed, with usb false and an empty node id.
    const auto usbDevice = node ? tree.usbDeviceOf(*node) : std::nullopt;
    ScsiGenericNode found{*index, scsiType(*index), usbDevice.has_value(), {}, node.value_or("")};
    if (usbDevice) found.usbId = usbIdOf(*usbDevice);
    nodes.push_back(std::move(found));
  }
  std::sort(nodes.begin(), nodes.end(),
            [](const ScsiGenericNode& a, const ScsiGenericNode& b) { return a.index < b.index; });
  return nodes;
}

}  // namespace platform::linuxbackend
