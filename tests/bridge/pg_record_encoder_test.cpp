/*
 * Checks the builders that turn one value into one record, each holding the tag and payload for
 * the page and a text for display. The builder depends on the kind of key: number, byte list,
 * space-padded string or USB string. Values that are too long are cut to the size in the key
 * definition without an error, so refusing them has to happen before a builder is called. The last
 * test adds up the largest records to show how much of a page they need.
 */
#include <gtest/gtest.h>

#include "bridge/pg_key_table.h"
#include "bridge/pg_record_encoder.h"
#include "hex_bytes.h"

using testsupport::concat;
using testsupport::hexBytes;
using testsupport::repeated;

namespace {

// Throws on an unknown name, so a misspelt key fails its test at once. The reference points into
// the table, so it relies on pgKeyTable() handing out one that outlives the call.
const PGKeyDef& key(const char* name) {
  for (const PGKeyDef& def : pgKeyTable())
    if (def.key == name) return def;
  throw std::runtime_error(name);
}

// Works on a copy, which gives a key the shorter field of older firmware without changing the
// shared table.
PGKeyDef withSize(const char* name, uint32_t size) {
  PGKeyDef def = key(name);
  def.size = size;
  return def;
}

// The bytes include the tag, and the text is the number as shown to a user.
struct NumberCase {
  const char* key;
  int64_t value;
  std::vector<uint8_t> bytes;
  const char* text;
};

// The text has at least two digits per byte, so 1 in a 2-byte field is 0x0001. A value too wide
// for the field shows more than is stored: PD stores 0x23456789 but its text is 0x123456789.
TEST(PgNumberRecord, WritesTheLowSizeBytesLittleEndian) {
  const NumberCase cases[] = {
      {"VID", 0x12ab, hexBytes("03 ab 12"), "0x12ab"},
      {"PID", 0x0001, hexBytes("04 01 00"), "0x0001"},
      {"DISK_HOTPLUG", 1, hexBytes("08 01"), "0x01"},
      // A negative value keeps its low bytes; the number keeps all 64 bits.
      {"DISK_HOTPLUG", -1, hexBytes("08 ff"), "0xffffffffffffffff"},
      {"PD", 0x1'2345'6789, hexBytes("18 89 67 45 23"), "0x123456789"},
      {"CUSTOMIZED_FEATURE", 0x0102030405060708, hexBytes("33 08 07 06 05 04 03 02 01"),
       "0x0102030405060708"},
      {"BCDDEVICE", 0, hexBytes("30 00 00"), "0x0000"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.key);
    const PGParam record = pgNumberRecord(key(c.key), c.value);
    EXPECT_EQ(record.bytes, c.bytes);
    EXPECT_EQ(record.text, c.text);
    // The cast matches how a negative value is kept: -1 becomes 64 set bits.
    EXPECT_EQ(record.number, static_cast<uint64_t>(c.value));
  }
}

struct BytesCase {
  const char* key;
  std::vector<uint8_t> list;
  std::vector<uint8_t> bytes;
};

// Fixed lists always fill their field: 2 bytes get 13 zeros and 20 bytes are cut to 15. Counted
// lists are cut as well, 300 bytes to 256, and the cut does not adjust the count byte, so a list
// that is too long would no longer match its count.
TEST(PgBytesRecord, PadsFixedListsAndCutsEveryListToSize) {
  std::vector<uint8_t> long300(300, 0xAB);
  const BytesCase cases[] = {
      {"CUSTOMIZED_LED", hexBytes("01 02"), concat(hexBytes("19 01 02"), repeated(0, 13))},
      {"CDROM_CFG", repeated(0x11, 20), concat(hexBytes("2a"), repeated(0x11, 15))},
      // Counted bytes are taken as written, count byte included: no padding.
      {"U2PHY", hexBytes("02 10 aa 11 bb"), hexBytes("01 02 10 aa 11 bb")},
      {"U3PHY", long300, concat(hexBytes("02"), repeated(0xAB, 256))},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(pgBytesRecord(key(c.key), c.list).bytes, c.bytes);
  }
  // Each byte gives two digits and a space, including the last, so comparisons need the trailing
  // space.
  EXPECT_EQ(pgBytesRecord(key("U2PHY"), hexBytes("02 10 aa 11 bb")).text, "02 10 aa 11 bb ");
}

TEST(PgScsiStringRecord, PadsWithSpacesAndCutsToSize) {
  PGParam vendor = pgScsiStringRecord(key("SCSI_VENDOR"), "ABC");
  EXPECT_EQ(vendor.bytes, hexBytes("0c 41 42 43 20 20 20 20 20"));
  EXPECT_EQ(vendor.text, "ABC");

  PGParam product = pgScsiStringRecord(key("SCSI_PRODUCT"), "0123456789abcdefXYZ");
  // 17 bytes are the tag and the 16-byte field; "XYZ" is lost.
  EXPECT_EQ(product.bytes.size(), 17u);
  EXPECT_EQ(product.text, "0123456789abcdef");

  EXPECT_EQ(pgScsiStringRecord(key("SCSI_VENDOR"), "").text, "");
  // Only trailing spaces are trimmed from the text, and the one between the letters stays. A value
  // that ends in spaces therefore does not come back exactly as written.
  EXPECT_EQ(pgScsiStringRecord(key("SCSI_VENDOR"), "A B  ").text, "A B");
}

// Builds the expected record independently of the encoder; 15 characters give a length byte of 2 +
// 30 = 32.
std::vector<uint8_t> usbDescriptor(uint8_t tag, const std::string& chars) {
  std::vector<uint8_t> bytes{tag, static_cast<uint8_t>(2 + 2 * chars.size()), 0x03};
  for (char c : chars) bytes.insert(bytes.end(), {static_cast<uint8_t>(c), 0});
  return bytes;
}

// Keeps the device's characters apart from the text because the two differ for serials with
// markers.
struct UsbCase {
  PGKeyDef def;
  std::string value;
  std::string deviceChars;  // what the descriptor carries
  std::string text;
};

// The field size is in bytes and a character takes two, so 30 holds 15 and 62 holds 31. For a
// serial the markers go before the cut: "ABCDEFGHIJKLMN+0001" loses its "+" and is then cut to
// "ABCDEFGHIJKLMN0". Cutting first would spend a place on the "+" and leave 14 characters.
TEST(PgUsbStringRecord, KeepsHalfTheSizeInCharactersAndDropsSerialMarkers) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij";
  const UsbCase cases[] = {
      {key("MANUFACTURE"), "ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
      {key("PRODUCT"), alphabet, alphabet.substr(0, 31), alphabet.substr(0, 31)},
      {withSize("PRODUCT", 30), alphabet, alphabet.substr(0, 15), alphabet.substr(0, 15)},
      {key("MANUFACTURE"), "", "", ""},
      // Markers only matter for SERIAL.
      {key("PRODUCT"), "SN+0x00ff", "SN+0x00ff", "SN+0x00ff"},
      {key("SERIAL"), "SN+0x00ff", "SN00ff", "SN+0x00ff"},
      {key("SERIAL"), "SN2024+0x0100", "SN20240100", "SN2024+0x0100"},
      {key("SERIAL"), "A+0x1+0x2", "A10x2", "A+0x1+0x2"},  // only the first 0x goes
      {key("SERIAL"), "SN0X12", "SN0X12", "SN0X12"},       // an uppercase prefix stays
      // A serial cut to 15 characters: the text may hold one more for its "+".
      {withSize("SERIAL", 30), "ABCDEFGHIJKLMN+0001", "ABCDEFGHIJKLMN0", "ABCDEFGHIJKLMN+0"},
      {withSize("SERIAL", 30), "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
  };
  for (const UsbCase& c : cases) {
    SCOPED_TRACE(c.def.key + " = " + c.value);
    const PGParam record = pgUsbStringRecord(c.def, c.value);
    EXPECT_EQ(record.bytes, usbDescriptor(static_cast<uint8_t>(c.def.tag), c.deviceChars));
    EXPECT_EQ(record.text, c.text);
  }
}

// The inputs are longer than the fields, so each record is as large as it can get. The total of
// 852 is below the 2048-byte page used elsewhere, so a full book fits; adding a key or widening a
// field changes this number.
TEST(PgRecords, AllFortyNineKeysAtTheirLargestTake852Bytes) {
  size_t total = 0;
  for (const PGKeyDef& def : pgKeyTable()) {
    switch (def.type) {
      case PG_COUNTED_BYTES:
      case PG_FIXED_BYTES:
        total += pgBytesRecord(def, repeated(1, 1000)).bytes.size();
        break;
      case PG_NUMBER:
        total += pgNumberRecord(def, -1).bytes.size();
        break;
      case PG_SCSI_STRING:
        total += pgScsiStringRecord(def, std::string(100, 'x')).bytes.size();
        break;
      case PG_USB_STRING:
        total += pgUsbStringRecord(def, std::string(100, 'x')).bytes.size();
        break;
    }
  }
  EXPECT_EQ(total, 852u);
}

}  // namespace
