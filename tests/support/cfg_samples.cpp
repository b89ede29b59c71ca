/*
 * Writes a .cfg text by walking the key table and giving each key a value chosen by its type.
 * Because keys, sizes and tags come from the table, a new key of a known type gets its line
 * without a change here.
 */
#include "cfg_samples.h"

#include "bridge/pg_key_table.h"

namespace testsupport {

namespace {

// The trailing space separates the bytes of a list.
std::string hexByte(size_t value) {
  static const char kDigits[] = "0123456789abcdef";
  return {kDigits[(value >> 4) & 0xF], kDigits[value & 0xF], ' '};
}

// `count` bytes counting up from 1.
std::string byteList(size_t count) {
  std::string list;
  for (size_t i = 1; i <= count; ++i) list += hexByte(i);
  return list;
}

// As many entries as fit the limit, behind a count byte that says so.
std::string countedList(const PGKeyDef& def) {
  // U2PHY entries take two bytes, those of other counted lists three; one byte of the size goes to
  // the count. A size of 256 would give 255 / 2 = 127 or 255 / 3 = 85 entries.
  const size_t entry = def.tag == kPgTagU2Phy ? 2 : 3;
  const size_t entries = (def.size - 1) / entry;
  return hexByte(entries) + byteList(entries * entry);
}

std::string longString(const std::string& key) {
  std::string text = key;
  while (text.size() < 40) text += "-" + key;
  return "\"" + text.substr(0, 40) + "\"";
}

}  // namespace

std::string allKeysCfgText() {
  std::string cfg = "; every key at its largest\n";
  for (const PGKeyDef& def : pgKeyTable()) {
    std::string value;
    switch (def.type) {
      case PG_COUNTED_BYTES:
        value = countedList(def);
        break;
      case PG_FIXED_BYTES:
        value = byteList(def.size);
        break;
      case PG_NUMBER:
        value = "-1";
        break;
      case PG_SCSI_STRING:
      case PG_USB_STRING:
        value = def.tag == kPgTagSerial ? "\"SN2024ABCDEFGHIJKLMNOPQRSTU+0x00ff\"" : longString(def.key);
        break;
    }
    cfg += def.key + " = " + value + "\n";
  }
  return cfg;
}

}  // namespace testsupport
