// The identity of a bridge as texts, and its track identifier.
#include <cstring>

#include "bridge/boot_mode.h"
#include "bridge/fw_version_text.h"
#include "bridge/log.h"
#include "bridge/spti_usb.h"
#include "bridge/spti_usb_p.h"
#include "bridge/track_id.h"
#include "bridge/usb_link_speed.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"

namespace {

// An INQUIRY text field: trailing spaces removed, then cut at the first
// zero. The field is printable ASCII; any other byte a broken bridge sends
// (a line break would split a log or CSV line) shows as '?'.
std::string inquiryField(const uint8_t* bytes, size_t length) {
  // Built with an explicit length because the field need not be zero-terminated; zeros inside it
  // are kept until the cut below.
  std::string text(reinterpret_cast<const char*>(bytes), length);
  const size_t last = text.find_last_not_of(' ');
  // "AB" followed by six spaces becomes "AB". A field of spaces alone finds no last character and
  // becomes empty.
  text.erase(last == std::string::npos ? 0 : last + 1);
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.erase(zero);
  // Bytes from 0x80 up are caught whether char is signed or not: as negative numbers they are
  // below 0x20, as positive ones above 0x7E.
  for (char& c : text)
    if (c < 0x20 || c > 0x7E) c = '?';
  return text;
}

}  // namespace

int32_t SptiUsb::get_fw_ver(dHandle& device, FwVersionRecord* record) {
  return d->get_fw_ver(device, record);
}

// Either output may be null if the caller wants only the other text. On failure neither is
// written.
int32_t SptiUsb::get_fwver_str(dHandle& device, std::string* version, std::string* date) {
  FwVersionRecord record;
  const int32_t status = d->get_fw_ver(device, &record);
  if (status != 0) return status;
  const std::string versionText = fwVersionText(record);
  const std::string dateText = fwBuildDateText(record.build_date);
  BL_LOG(LOG_TRACE, "FW ver = %s, Build date = %s", versionText.c_str(), dateText.c_str());
  if (version) *version = versionText;
  if (date) *date = dateText;
  return 0;
}

// Joins two fixed INQUIRY fields, the vendor at bytes 8 to 15 and the product at bytes 16 to 31,
// with one space. That space stays even if a field is empty. On failure the text is unchanged.
int32_t SptiUsb::get_device_str(dHandle& device, std::string* text) {
  uint8_t inquiry[36] = {};
  const int32_t status = InquiryProperty(device, inquiry, 10);
  if (status != 0) {
    BL_LOG(LOG_CRITICAL, "Inquiry device failed.");
    return status;
  }
  const std::string vendor = inquiryField(inquiry + 8, 8);
  const std::string product = inquiryField(inquiry + 16, 16);
  *text = vendor + " " + product;
  BL_LOG(LOG_TRACE, "Vendor ID = %s, Product ID = %s, Device Name = %s", vendor.c_str(),
         product.c_str(), text->c_str());
  return 0;
}

int32_t SptiUsb::get_boot(dHandle& device, int32_t* mode) { return d->get_boot(device, mode); }

// A mode without a name reads as "Rom", the same text a failed mode read ends in, since the inner
// get_boot reports that as BOOT_ROM with status 0.
int32_t SptiUsb::get_boot_str(dHandle& device, std::string* text) {
  int32_t mode = BOOT_UNKNOWN;
  const int32_t status = d->get_boot(device, &mode);
  const char* name = bootModeName(mode);
  *text = name ? name : "Rom";
  return status;
}

int32_t SptiUsb::get_usb3_lnkspeed(dHandle& device, int32_t* speed) {
  return d->get_usb3_lnkspeed(device, speed);
}

// The text is set only on success; a caller that ignores the status must preset it.
int32_t SptiUsb::get_lnkspeed_str(dHandle& device, std::string* text) {
  int32_t speed = USB_SPEED_UNKNOWN;
  const int32_t status = d->get_usb3_lnkspeed(device, &speed);
  if (status == 0) *text = usbLinkSpeedName(speed);
  return status;
}

bool SptiUsb::is_cdrom_mode(dHandle& device) { return d->is_cdrom_mode(device); }
bool SptiUsb::is_target(dHandle& device) { return d->is_target(device); }
bool SptiUsb::check_icseries(dHandle& device, ICSeries* series) {
  return d->check_icseries(device, series);
}
int32_t SptiUsb::hwdma_set_enable(dHandle& device, uint8_t wanted) {
  return d->hwdma_set_enable(device, wanted);
}

// Keeps an identifier the bridge already has and draws a new one only when the register reads
// zero, so repeated calls don't renumber a unit whose register keeps its value.
int32_t SptiUsb::write_trackID_autogen(dHandle& device, uint32_t* id) {
  *id = 0;
  uint8_t bytes[4] = {};
  if (d->read_misc_reg(device, protocol::reg::kTrackId, bytes, 4) != 0) {
    BL_LOG(LOG_WARNING, "Unable to read trackID.");
    return -1;
  }
  const uint32_t current = le::get32(bytes);
  // Zero stands for "no identifier yet", which is why it can't be told from a stored zero.
  if (current != 0) {
    *id = current;
    return 0;
  }
  // The drawn number reaches the caller before the register is written. If that write fails, the
  // status is nonzero although id holds a number, so the status decides whether the bridge has it.
  const uint32_t drawn = newTrackId();
  le::put32(bytes, drawn);
  *id = drawn;
  return d->write_misc_reg(device, protocol::reg::kTrackId, bytes, 4);
}
