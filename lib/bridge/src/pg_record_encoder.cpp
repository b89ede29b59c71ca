/*
 * Builds one page record from a configuration value: the tag byte, then a payload whose layout
 * depends on the key's type. Each builder also fills in a readable text, which may differ from the
 * bytes sent to the device. Values longer than the key allows are cut without an error.
 */
#include "bridge/pg_record_encoder.h"

#include "bridge/pg_key_table.h"
#include "bridge/pg_text_forms.h"
#include "bridge/serial_number.h"
#include "protocol/le.h"

namespace {

constexpr uint8_t kUsbStringDescriptorType = 0x03;

PGParam recordWithTag(const PGKeyDef& def) {
  PGParam record(def);
  record.bytes.push_back(static_cast<uint8_t>(def.tag));
  return record;
}

}  // namespace

PGParam pgBytesRecord(const PGKeyDef& def, const std::vector<uint8_t>& list) {
  std::vector<uint8_t> payload = list;
  // Only fixed records are padded: a list of 4 bytes for a 15-byte key gets 11 zeros. A counted
  // list keeps its own length.
  if (def.type == PG_FIXED_BYTES && payload.size() < def.size) payload.resize(def.size, 0);
  if (payload.size() > def.size) payload.resize(def.size);
  PGParam record = recordWithTag(def);
  record.bytes.insert(record.bytes.end(), payload.begin(), payload.end());
  record.text = pgHexText(payload.data(), payload.size());
  return record;
}

PGParam pgNumberRecord(const PGKeyDef& def, int64_t value) {
  PGParam record = recordWithTag(def);
  record.number = static_cast<uint64_t>(value);
  // The space must exist before putN writes through the raw pointer.
  record.bytes.resize(1 + def.size);
  le::putN(record.bytes.data() + 1, def.size, record.number);
  record.text = pgNumberText(record.number, def.size);
  return record;
}

PGParam pgScsiStringRecord(const PGKeyDef& def, const std::string& value) {
  std::string field = value;
  // resize both pads with spaces and cuts: "DISK" in an 8-byte field gets four spaces. The text
  // below drops them again.
  field.resize(def.size, ' ');
  PGParam record = recordWithTag(def);
  record.bytes.insert(record.bytes.end(), field.begin(), field.end());
  const size_t last = field.find_last_not_of(' ');
  record.text = last == std::string::npos ? std::string() : field.substr(0, last + 1);
  return record;
}

PGParam pgUsbStringRecord(const PGKeyDef& def, const std::string& value) {
  const bool serial = def.tag == kPgTagSerial;
  const size_t maxChars = def.size / 2;
  // Markers are removed before the cut, so they take no room from the characters that are sent.
  std::string chars = serial ? serialWithoutMarkers(value) : value;
  if (chars.size() > maxChars) chars.resize(maxChars);

  PGParam record = recordWithTag(def);
  // The length counts its own byte and the type byte, so 15 characters give 32. It must fit in one
  // byte, which limits a string to 126 characters.
  record.bytes.push_back(static_cast<uint8_t>(2 + 2 * chars.size()));
  record.bytes.push_back(kUsbStringDescriptorType);
  for (char c : chars) {
    record.bytes.push_back(static_cast<uint8_t>(c));
    // Each character fills a two-byte unit whose high byte is zero.
    record.bytes.push_back(0);
  }
  // The text shows the value as written; a serial's "+" markers earn it one
  // character more, since the device never sees them.
  const bool marked = serial && value.find('+') != std::string::npos;
  record.text = value.substr(0, maxChars + (marked ? 1 : 0));
  return record;
}
