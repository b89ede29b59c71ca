/*
 * Builds the names in layers. The node ids come from the slot's key and its bridge's configured
 * identity, with no device number in them, and the interface paths are the node ids rewritten with
 * a class GUID added. Because the paths are derived rather than stored, a change to a node id
 * changes its interface path with it.
 */
#include "bench_nodes.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

constexpr const char* kDiskClass = "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
constexpr const char* kCdRomClass = "{53f56308-b6bf-11d0-94f2-00a0c91efb8b}";
constexpr const char* kVolumeClass = "{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";

std::string upper(std::string text) {
  // The parameter is unsigned char because toupper is undefined for a negative char, which a
  // non-ASCII byte can be.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The USB serial number the slot's device reports.
std::string serialOf(const BenchSlot& slot) { return "SIM" + upper(slot.key); }

// USBSTOR's hardware part: DISK&VEN_<vendor>&PROD_<product>&REV_<revision>.
std::string storageId(const BenchSlot& slot, const char* kind) {
  const sim::BridgeConfig& c = slot.bridge.config();
  std::string product = c.product;
  // Only the product has its spaces replaced: "Flash Disk" ends up as PROD_FLASH_DISK. The
  // revision goes in exactly as configured.
  std::replace(product.begin(), product.end(), ' ', '_');
  return std::string("USBSTOR\\") + kind + "&VEN_" + upper(c.vendor) + "&PROD_" + upper(product) + "&REV_" +
         c.productRevision;
}

// \\?\ + the instance id with '\' as '#' + # + the class, in lower case.
std::string interfacePath(const std::string& nodeId, const char* classGuid) {
  std::string path = nodeId;
  std::replace(path.begin(), path.end(), '\\', '#');
  return lower("\\\\?\\" + path + "#" + classGuid);
}

}  // namespace

std::string usbDeviceNodeId(const BenchSlot& slot) { return "USB\\VID_0000&PID_0000\\" + serialOf(slot); }
std::string diskNodeId(const BenchSlot& slot) { return storageId(slot, "DISK") + "\\" + serialOf(slot) + "&0"; }
// The ending &1, against &0 for the disk, tells apart the two units that share one serial number.
std::string cdromNodeId(const BenchSlot& slot) { return storageId(slot, "CDROM") + "\\" + serialOf(slot) + "&1"; }
std::string volumeNodeId(const BenchSlot& slot) {
  return "STORAGE\\VOLUME\\{SIM-" + upper(slot.key) + "}#0000000000100000";
}

std::string diskInterfacePath(const BenchSlot& slot) { return interfacePath(diskNodeId(slot), kDiskClass); }
std::string cdromInterfacePath(const BenchSlot& slot) { return interfacePath(cdromNodeId(slot), kCdRomClass); }
std::string volumeInterfacePath(const BenchSlot& slot) { return interfacePath(volumeNodeId(slot), kVolumeClass); }

bool samePath(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

}  // namespace platform
