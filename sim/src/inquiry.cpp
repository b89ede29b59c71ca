// Standard SCSI commands: TEST UNIT READY and the standard INQUIRY answer.
#include <algorithm>
#include <array>
#include <string>

#include "handler_table.h"

namespace sim {
namespace {

constexpr uint8_t kOpTestUnitReady = 0x00;
constexpr uint8_t kOpInquiry = 0x12;
constexpr uint32_t kInquiryLength = 36;

// Cuts long text and fills short text with spaces, without a terminating zero: "AB" in width 4
// becomes 41 42 20 20.
void putPadded(uint8_t* out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out[i] = i < text.size() ? uint8_t(text[i]) : uint8_t(' ');
}

constexpr uint8_t kPeripheralCdRom = 5;

std::array<uint8_t, kInquiryLength> inquiryData(const BridgeConfig& config, uint8_t unit) {
  std::array<uint8_t, kInquiryLength> d{};
  // The mask keeps the five bits of the device type and clears the qualifier above them.
  d[0] = (unit == kCdRomUnit ? kPeripheralCdRom : config.peripheralType) & 0x1F;
  d[2] = 0x06;  // SPC-4
  d[3] = 0x02;  // response data format
  // The additional length counts the bytes after this one: 36 - 5 = 31.
  d[4] = kInquiryLength - 5;
  putPadded(&d[8], config.vendor, 8);
  putPadded(&d[16], config.product, 16);
  putPadded(&d[32], config.productRevision, 4);
  return d;
}

Reply testUnitReady(BridgeState&, const Command&) { return goodReply(); }

Reply inquiry(BridgeState& state, const Command& c) {
  if (c.cdbLength < 6) return invalidField();
  if (c.cdb[1] & 0x01) return invalidField();  // no vital product data pages
  if (c.length > 0 && c.direction != Direction::In) return invalidField();
  // The allocation length is big-endian, unlike the vendor fields.
  const uint32_t allocation = uint32_t(c.cdb[3]) << 8 | c.cdb[4];
  const auto data = inquiryData(state.config, c.unit);
  // An allocation of 96 with a 64-byte buffer gives 36 bytes of data and 28 zeros. n never exceeds
  // c.length, which keeps the fill below in range.
  const uint32_t n = std::min({allocation, c.length, kInquiryLength});
  std::copy_n(data.begin(), n, c.data);
  std::fill(c.data + n, c.data + c.length, 0);
  return goodReply();
}

}  // namespace

void addInquiryHandlers(HandlerTable& table) {
  table.addStandard(kOpTestUnitReady, testUnitReady);
  table.addStandard(kOpInquiry, inquiry);
}

}  // namespace sim
