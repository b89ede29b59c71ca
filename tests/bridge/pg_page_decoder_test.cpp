/*
 * Feeds hand-written pages to decodePgPage and checks the records it returns. Decoding walks the
 * buffer from the front, using each tag to look up in the key table how the payload is measured,
 * and continues right after that payload. It gives no error: a tag or payload it cannot take ends
 * the walk, and the records before it are the result. The table is passed in, so the sizes shown
 * follow whichever version rule was applied to it.
 */
#include <gtest/gtest.h>

#include "bridge/pg_key_table.h"
#include "bridge/pg_page_decoder.h"
#include "hex_bytes.h"

using testsupport::concat;
using testsupport::hexBytes;
using testsupport::repeated;

namespace {

// Uses the shared table without a version rule, so strings have their long field sizes.
std::vector<PGParam> decode(const std::vector<uint8_t>& page) {
  return decodePgPage(pgKeyTable(), page.data(), page.size());
}

std::vector<std::string> keysOf(const std::vector<PGParam>& book) {
  std::vector<std::string> keys;
  for (const PGParam& record : book) keys.push_back(record.key);
  return keys;
}

using Keys = std::vector<std::string>;

// A page with one flaw and the keys that must survive it.
struct StopCase {
  const char* what;
  std::vector<uint8_t> page;
  Keys keys;  // the records decoded before the stop
};

// Nothing after the flaw is decoded, even if it looks valid: tag 0x35 is followed by a good PID
// record, yet only VID comes back. Lengths are checked against the bytes left: a count of 3
// two-byte entries needs 6 bytes and finds 5, and a string length of 6, which counts itself, also
// finds 5. A length below 2 cannot cover the length and type bytes, so it stops the walk too.
TEST(PgPageDecoder, StopsAtTheEndOfTheRecordsAndAtEveryMalformedRecord) {
  const std::vector<uint8_t> vid = hexBytes("03 ab 12");
  const StopCase cases[] = {
      {"all zeros", repeated(0, 2048), {}},
      {"empty buffer", {}, {}},
      {"unassigned tag first", concat(hexBytes("0e 01 02"), repeated(0, 10)), {}},
      {"unknown tag after a record", concat(vid, hexBytes("35 01 04 01 00")), {"VID"}},
      {"tag 0 after a record", concat(vid, hexBytes("00 04 01 00")), {"VID"}},
      {"number cut by the end", concat(vid, hexBytes("04 01")), {"VID"}},
      {"tag as the last byte", concat(vid, hexBytes("04")), {"VID"}},
      {"fixed bytes cut by the end", concat(hexBytes("19"), repeated(1, 14)), {}},
      {"scsi string cut by the end", hexBytes("0c 41 42 43"), {}},
      {"counted bytes without a count byte", hexBytes("01"), {}},
      {"counted entries past the end", hexBytes("01 03 10 aa 11 bb 12"), {}},
      {"three-byte entries past the end", hexBytes("02 02 10 aa 11 bb 12"), {}},
      {"usb string without bLength", hexBytes("06"), {}},
      {"usb string bLength 0", concat(vid, hexBytes("06 00 03 41 00")), {"VID"}},
      {"usb string bLength 1", concat(vid, hexBytes("06 01 03 41 00")), {"VID"}},
      {"usb string past the end", hexBytes("06 06 03 41 00 42"), {}},
      {"usb string bLength 255 in a short page", concat(hexBytes("07 ff 03"), repeated(0x41, 100)),
       {}},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keysOf(decode(c.page)), c.keys);
  }
}

TEST(PgPageDecoder, DecodesEveryKindOfPayload) {
  const std::vector<uint8_t> page = concat(
      hexBytes("03 ab 12"                                 // VID
               " 01 02 10 aa 11 bb"                       // U2PHY: two 2-byte entries
               " 02 01 10 aa bb"                          // U3PHY: one 3-byte entry
               " 07 0a 03 53 00 4e 00 30 00 31 00"        // SERIAL "SN01"
               " 0c 41 42 43 20 20 20 20 20"              // SCSI_VENDOR, spaces kept
               " 33 08 07 06 05 04 03 02 01"              // CUSTOMIZED_FEATURE, 8 bytes
               " 19 01 02 00 00 00 00 00 00 00 00 00 00 00 00 00"),  // CUSTOMIZED_LED
      repeated(0, 100));
  const std::vector<PGParam> book = decode(page);
  // The records come back in page order, which here is not the order of their tags.
  ASSERT_EQ(keysOf(book),
            (Keys{"VID", "U2PHY", "U3PHY", "SERIAL", "SCSI_VENDOR", "CUSTOMIZED_FEATURE",
                  "CUSTOMIZED_LED"}));
  EXPECT_EQ(book[0].number, 0x12abu);
  EXPECT_EQ(book[0].text, "0x12ab");
  EXPECT_EQ(book[0].bytes, hexBytes("ab 12"));
  // The count byte stays part of the payload: 2 entries of 2 bytes give 5 bytes in all, and the
  // three-byte entry below gives 4.
  EXPECT_EQ(book[1].bytes, hexBytes("02 10 aa 11 bb"));
  EXPECT_EQ(book[1].text, "02 10 aa 11 bb ");
  EXPECT_EQ(book[2].bytes, hexBytes("01 10 aa bb"));
  // Length and type bytes are removed: 0x0a is 2 + 2 * 4, leaving 8 bytes for four characters.
  EXPECT_EQ(book[3].bytes, hexBytes("53 00 4e 00 30 00 31 00"));
  EXPECT_EQ(book[3].text, "SN01");
  // The padding spaces stay in the decoded text, whereas the record made by pgScsiStringRecord has
  // them trimmed. The two texts can therefore differ for the same value.
  EXPECT_EQ(book[4].text, "ABC     ");
  EXPECT_EQ(book[5].number, 0x0102030405060708u);
  EXPECT_EQ(book[6].text, "01 02 00 00 00 00 00 00 00 00 00 00 00 00 00 ");
}

TEST(PgPageDecoder, TakesAnOddDescriptorWithoutItsHalfCharacter) {
  // A length of 5 leaves 3 payload bytes, one and a half characters. The bytes keep the half, the
  // text drops it, and the walk goes on at the 00 behind it, which ends the records.
  const std::vector<PGParam> book = decode(hexBytes("06 05 03 41 00 42 00"));
  ASSERT_EQ(book.size(), 1u);
  EXPECT_EQ(book[0].bytes, hexBytes("41 00 42"));
  EXPECT_EQ(book[0].text, "A");
}

TEST(PgPageDecoder, AnEmptyDescriptorIsAnEmptyString) {
  // A length of 2 means no characters. The first 03 is the type byte and the second is already the
  // tag of VID, so the walk must move on by exactly the length.
  const std::vector<PGParam> book = decode(hexBytes("06 02 03 03 ab 12"));
  ASSERT_EQ(keysOf(book), (Keys{"MANUFACTURE", "VID"}));
  EXPECT_EQ(book[0].text, "");
}

TEST(PgPageDecoder, ShowsTheSizesOfTheTableItIsGiven) {
  // The rule is applied to a copy, so the shared table keeps its sizes for the other tests.
  PGKeyTable table = pgKeyTable();
  applyPgVersionRule(table, 1, 27, 12);
  const std::vector<uint8_t> page = hexBytes("07 04 03 41 00");
  const std::vector<PGParam> book = decodePgPage(table, page.data(), page.size());
  ASSERT_EQ(book.size(), 1u);
  // The size is the field's size from the table, 30 for firmware 1.27.12, not the 2 bytes this
  // string takes.
  EXPECT_EQ(book[0].size, 30u);
}

}  // namespace
