/*
 * Judges whether an open device belongs to the bridge family and words the refusal when it does
 * not. The verdict comes from SptiUsb::is_target alone; the USB and INQUIRY steps in
 * notABridgeReason only find an explanation for it. Both text-producing functions read the device
 * through inquiryText, which cuts the reply with inquiryField.
 */
#include "bridge_choice.h"

#include "bridge/bridge_usb_check.h"
#include "bridge/scsi_transport.h"
#include "bridge/spti_usb.h"
#include "station_options.h"
#include "status_text.h"

namespace cli {
namespace {

constexpr uint32_t kInquiryTimeout = 10;

}  // namespace

std::string inquiryField(const uint8_t* inquiry, int from, int to) {
  // The explicit length keeps NULs inside the field, so only trailing ones are trimmed; the buffer
  // must hold at least `to` bytes.
  std::string text(reinterpret_cast<const char*>(inquiry) + from, to - from);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

bool isFamilyBridge(dHandle& device) { return SptiUsb().is_target(device); }

// The identity fields, or the INQUIRY status when it fails.
static int32_t inquiryText(dHandle& device, std::string* text) {
  uint8_t inquiry[36] = {};
  const int32_t status = InquiryProperty(device, inquiry, kInquiryTimeout);
  // On failure `text` is left untouched, so callers look at the status first.
  if (status == 0)
    *text = inquiryField(inquiry, 8, 16) + "\t" + inquiryField(inquiry, 16, 32) + "\t" +
            inquiryField(inquiry, 32, 36);
  return status;
}

std::string inquiryIdentity(dHandle& device) {
  std::string text;
  const int32_t status = inquiryText(device, &text);
  return status == 0 ? text : "(INQUIRY failed: " + describeStatus(status) + ")";
}

std::string notABridgeReason(dHandle& device) {
  if (isFamilyBridge(device)) return {};
  std::string usb;
  // The list of accepted ids is added only when the text starts with "USB id"; rfind at position 0
  // tests just the start.
  if (!on_bridge_usb_device(device, &usb))
    return "not a bridge of the KX5530 family (" + usb +
           (usb.rfind("USB id", 0) == 0 ? ", not one of " + bridgeUsbIdsSource() : "") + ")";
  std::string text;
  const int32_t status = inquiryText(device, &text);
  if (status != 0) return "does not answer INQUIRY (" + describeStatus(status) + ")";
  return "not a bridge of the KX5530 family (INQUIRY: " + text + ")";
}

}  // namespace cli
