/*
 * Builds the two byte blocks that describe the function to FunctionFS. Each begins with a
 * little-endian header whose total length, at offset 4, can only be filled in once the rest has
 * been appended. Both speeds get the same interface and endpoints and differ only in the bulk
 * packet size.
 */
#include "ffs_descriptors.h"

#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>

#include "protocol/le.h"

namespace gadget {
namespace {

constexpr uint8_t kClassMassStorage = 0x08;
constexpr uint8_t kSubclassScsi = 0x06;
constexpr uint8_t kProtocolBulkOnly = 0x50;

void interfaceDescriptor(std::vector<uint8_t>& out) {
  // The 2 counts the endpoints that follow; the final 1 is the index of the interface string.
  out.insert(out.end(), {USB_DT_INTERFACE_SIZE, USB_DT_INTERFACE, 0, 0, 2, kClassMassStorage,
                         kSubclassScsi, kProtocolBulkOnly, 1});
}

// Endpoint 1 is bulk-in (the ep1 file), endpoint 2 bulk-out (ep2).
void endpointDescriptor(std::vector<uint8_t>& out, uint8_t address, uint16_t maxPacket) {
  // The packet size goes low byte first: 512 is sent as 0x00, 0x02.
  out.insert(out.end(), {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, address, USB_ENDPOINT_XFER_BULK,
                         uint8_t(maxPacket), uint8_t(maxPacket >> 8), 0});
}

void speedSet(std::vector<uint8_t>& out, uint16_t maxPacket) {
  interfaceDescriptor(out);
  endpointDescriptor(out, 1 | USB_DIR_IN, maxPacket);
  endpointDescriptor(out, 2 | USB_DIR_OUT, maxPacket);
}

}  // namespace

std::vector<uint8_t> functionFsDescriptors() {
  std::vector<uint8_t> out(20, 0);
  le::put32(&out[0], FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
  // Each flag announces one count in the header, full speed before high speed, and the descriptor
  // sets must follow in that order.
  le::put32(&out[8], FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC);
  // One interface and two endpoints; this has to change along with speedSet.
  le::put32(&out[12], 3);  // full-speed descriptors
  le::put32(&out[16], 3);  // high-speed descriptors
  speedSet(out, 64);
  speedSet(out, 512);
  // 20 header bytes and twice 9 + 7 + 7 make 66.
  le::put32(&out[4], uint32_t(out.size()));
  return out;
}

std::vector<uint8_t> functionFsStrings(const std::string& interfaceName) {
  std::vector<uint8_t> out(16, 0);
  le::put32(&out[0], FUNCTIONFS_STRINGS_MAGIC);
  le::put32(&out[8], 1);   // strings per language
  le::put32(&out[12], 1);  // languages
  out.push_back(0x09);     // en-US
  out.push_back(0x04);
  out.insert(out.end(), interfaceName.begin(), interfaceName.end());
  // The terminating zero counts in the length: "bridge" gives 16 + 2 + 6 + 1 = 25.
  out.push_back(0);
  le::put32(&out[4], uint32_t(out.size()));
  return out;
}

}  // namespace gadget
