#include "qtbridge/flashinf.h"

#include <iostream>

#include "bridge/log.h"

namespace {

const char kNotAvailable[] = "n/a";

bool isStringType(PGType type) { return type == PG_USB_STRING || type == PG_SCSI_STRING; }

// A page string is the bridge's to choose: a control character in it (a
// line break would split the report) shows as '?'. Other bytes stay as
// they are.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

}  // namespace

void FLASH_INF::reset() {
  device_name.clear();
  for (std::string* text : {&boot_mode, &interface_name, &model_name, &fw_version, &fw_build_date,
                            &drive_letter, &uuid, &link_speed, &force_usb2})
    *text = kNotAvailable;
}

int FLASH_INF::Decode_Buf_FlashInf(const uint8_t* buffer, int32_t length, uint32_t major,
                                   uint32_t minor, uint32_t patch) {
  // Items carry the sizes of the device's firmware, decoded or not.
  apply_fw_version(major, minor, patch);
  items.clear();
  for (const PGKeyDef& def : key_table) items.emplace_back(def, kNotAvailable);

  const int result = PGParam_Decode_Buf(buffer, length, major, minor, patch);
  if (result != 0) {
    BL_LOG(LOG_CRITICAL, "PGParam_Decode_Buf fail code=%d", result);
    return -1;
  }
  // A tag the page holds twice shows its first record.
  for (PGParam& item : items) {
    for (const PGParam& record : Decoded_Book) {
      if (record.tag == item.tag) {
        item = record;
        break;
      }
    }
  }
  return 0;
}

void FLASH_INF::rebuild_lines() {
  lines.clear();
  for (const PGParam& item : items) {
    if (isStringType(item.type))
      lines.push_back(item.key + " : \"" + oneLine(item.text) + "\"");
    else
      lines.push_back(item.key + " : " + oneLine(item.text));
  }
}

void FLASH_INF::print_items() { print_items(std::cout); }

void FLASH_INF::print_items(std::ostream& out) {
  rebuild_lines();
  out << "\n\nPrint FlashInf :\n";
  for (const std::string& line : lines) out << line << '\n';
  out.flush();
}
