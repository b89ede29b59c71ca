/*
 * Splits a binary parameter page into records. decodePgPage looks up each tag byte, payloadLength
 * works out how far the record reaches, and decodeRecord copies the payload and makes its text.
 * Decoding stops at the first tag or length it cannot use and keeps the records found so far.
 */
#include "bridge/pg_page_decoder.h"

#include <array>

#include "bridge/pg_key_table.h"
#include "bridge/pg_text_forms.h"
#include "protocol/le.h"

namespace {

constexpr size_t kUsbStringHeader = 2;  // bLength, bDescriptorType

// Payload length of the record whose tag byte stands before `rest`, or 0
// when it would not fit in `restLength` bytes.
size_t payloadLength(const PGKeyDef& def, const uint8_t* rest, size_t restLength) {
  size_t length = def.size;
  if (def.type == PG_COUNTED_BYTES || def.type == PG_USB_STRING) {
    if (restLength < 1) return 0;
    if (def.type == PG_COUNTED_BYTES) {
      // The first byte counts entries of 2 bytes for U2PHY and 3 bytes otherwise. A count of 4
      // therefore gives 9 or 13 bytes, including the count byte itself.
      length = 1 + rest[0] * size_t(def.tag == kPgTagU2Phy ? 2 : 3);
    } else {
      length = rest[0];
      // The length byte includes the two header bytes, so a smaller value cannot be valid. A value
      // of 10 leaves 8 bytes, or 4 characters.
      if (length < kUsbStringHeader) return 0;
    }
  }
  return length <= restLength ? length : 0;
}

PGParam decodeRecord(const PGKeyDef& def, const uint8_t* payload, size_t length) {
  PGParam record(def);
  switch (def.type) {
    case PG_COUNTED_BYTES:
    case PG_FIXED_BYTES:
      record.bytes.assign(payload, payload + length);
      record.text = pgHexText(payload, length);
      break;
    case PG_USB_STRING:
      record.bytes.assign(payload + kUsbStringHeader, payload + length);
      // Characters take two bytes each and only the first is kept for the text. An odd byte at the
      // end is ignored.
      for (size_t i = 0; i + 1 < record.bytes.size(); i += 2)
        record.text += static_cast<char>(record.bytes[i]);
      break;
    case PG_SCSI_STRING:
      record.bytes.assign(payload, payload + length);
      record.text.assign(payload, payload + length);
      break;
    case PG_NUMBER:
      record.bytes.assign(payload, payload + length);
      record.number = le::getN(payload, length);
      record.text = pgNumberText(record.number, def.size);
      break;
  }
  return record;
}

}  // namespace

std::vector<PGParam> decodePgPage(const PGKeyTable& table, const uint8_t* page, size_t length) {
  std::array<const PGKeyDef*, 256> byTag{};
  // The range test keeps the index inside the array, and the first row wins if a tag occurs twice.
  for (const PGKeyDef& def : table)
    if (def.tag > 0 && def.tag < 256 && !byTag[def.tag]) byTag[def.tag] = &def;

  std::vector<PGParam> book;
  size_t offset = 0;
  while (offset < length) {
    const PGKeyDef* def = byTag[page[offset]];
    if (!def) break;  // tag 0 ends the page, an unknown tag ends decoding
    const uint8_t* payload = page + offset + 1;
    // The length is checked before the payload is read, since a tag in the page's last byte has
    // nothing after it.
    const size_t payloadSize = payloadLength(*def, payload, length - offset - 1);
    if (payloadSize == 0) break;
    book.push_back(decodeRecord(*def, payload, payloadSize));
    offset += 1 + payloadSize;
  }
  return book;
}

std::string pgPageSerial(const uint8_t* page, size_t length) {
  // The unadjusted table is enough here, because a USB string's length is taken from the page and
  // not from the table.
  for (const PGParam& record : decodePgPage(pgKeyTable(), page, length))
    if (record.tag == kPgTagSerial) return record.text;
  return {};
}
