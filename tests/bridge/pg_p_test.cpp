/*
 * Drives PG_p and PG from configuration text to a device page and back, checking bytes, status
 * codes and log lines. The path is: a .cfg is written to a scratch folder, read into a book of
 * records, and encoded as tag and payload pairs with a zero tail; a page can be decoded into a
 * second book that is kept apart from the first. The firmware version passed in decides how long
 * serial and product strings may be. The serial tests add a step in front: write_inc_serial_str
 * advances the file, and the page is then encoded from the same PG object.
 */
#include <gtest/gtest.h>

#include "bridge/pg.h"
#include "bridge/pg_key_table.h"
#include "bridge/pg_p.h"
#include "cfg_samples.h"
#include "hex_bytes.h"
#include "log_capture.h"
#include "scratch_folder.h"

using testsupport::concat;
using testsupport::hexBytes;
using testsupport::repeated;

namespace {

// Both the buffer size handed to the encoder and the length of the expected pages, so a comparison
// covers the zero tail as well as the records.
constexpr uint32_t kPage = 2048;

struct Version {
  uint32_t major, minor, patch;
};

// gtest builds a new fixture for each TEST_F, so the folder and the book start fresh per test.
// Inside one test they are shared: the case loops reuse the same book, so a value left over from
// an earlier case would show up as a wrong page.
class PgBookTest : public testing::Test {
 protected:
  // The file name is fixed, so a second call within a test replaces the text of the first. A test
  // that needs two files at once has to name them itself.
  std::string cfg(const std::string& text) { return dir.write("params.cfg", text); }

  // The page encoded from `text`, or an empty vector when encoding failed.
  std::vector<uint8_t> encode(const std::string& text, Version v = {1, 30, 12}) {
    // The filler is non-zero on purpose: page() expects zeros after the records, so a tail the
    // encoder failed to clear would show as 0xEE.
    std::vector<uint8_t> page(kPage, 0xEE);
    // An empty vector cannot be mistaken for a page, since a successful call returns all 2048
    // bytes even when the file has few keys.
    if (book.PGParam_Encode_Buf(cfg(text), page.data(), kPage, v.major, v.minor, v.patch) != 0)
      return {};
    return page;
  }

  ScratchFolder dir;
  PG_p book;
};

// Builds the expected page: the records first, then zeros up to 2048 bytes.
std::vector<uint8_t> page(const std::vector<uint8_t>& records) {
  std::vector<uint8_t> full = records;
  full.resize(kPage, 0);
  return full;
}

// The length byte counts itself, the 0x03 type byte and two bytes per character, but not the tag.
// "SN00ff" has 6 characters, so it is 2 + 12 = 14 (0x0e). The one-byte length limits this helper
// to 126 characters.
std::vector<uint8_t> usbString(uint8_t tag, const std::string& chars) {
  std::vector<uint8_t> bytes{tag, static_cast<uint8_t>(2 + 2 * chars.size()), 0x03};
  // Each character becomes a 16-bit unit, low byte first, which is why the high byte is a plain 0
  // for ASCII text.
  for (char c : chars) bytes.insert(bytes.end(), {static_cast<uint8_t>(c), 0});
  return bytes;
}

struct EncodeCase {
  const char* what;
  std::string cfg;
  Version version;
  std::vector<uint8_t> records;  // the page up to its zero tail
};

TEST_F(PgBookTest, EncodesEachKindOfValueIntoThePage) {
  // The 20 and 40 character texts are cut with substr to exactly 15 or 31, the two serial limits,
  // so the accepted cases sit right on the limit and the refused ones are past it.
  const std::string serial20 = "ABCDEFGHIJKLMNOPQRST";
  const std::string serial40 = serial20 + serial20;
  // Overlong text is treated by key: a manufacturer or product is cut, while a serial that would
  // be cut refuses the file. In the byte list and unquoted string cases a valid VID stands first,
  // so the empty result shows that one bad value refuses the whole file and not just its own
  // record.
  const EncodeCase cases[] = {
      {"numbers", "VID = 0x12ab\nPID = 0x0001\n", {1, 30, 12}, hexBytes("03 ab 12 04 01 00")},
      {"a quoted number is refused", "VID = \"0x12ab\"\n", {1, 30, 12}, {}},
      {"a yes word", "DISK_HOTPLUG = yes\n", {1, 30, 12}, hexBytes("08 01")},
      {"a negative number", "DISK_HOTPLUG = -1\n", {1, 30, 12}, hexBytes("08 ff")},
      {"fixed bytes padded", "CUSTOMIZED_LED = 01 02\n", {1, 30, 12},
       concat(hexBytes("19 01 02"), repeated(0, 13))},
      {"a single number for a byte list is refused", "VID = 1\nCUSTOMIZED_LED = 01\n", {1, 30, 12}, {}},
      {"a word for a byte list is refused", "VID = 1\nU2PHY = yes\n", {1, 30, 12}, {}},
      {"an unquoted string is refused", "VID = 1\nSCSI_VENDOR = 123\n", {1, 30, 12}, {}},
      {"manufacturer cut to 15", "MANUFACTURE = \"ABCDEFGHIJKLMNOPQRS\"\n", {1, 30, 12},
       usbString(6, "ABCDEFGHIJKLMNO")},
      {"serial markers dropped", "SERIAL = \"SN+0x00ff\"\n", {1, 30, 12}, usbString(7, "SN00ff")},
      {"short serial before 1.28.11", "SERIAL = \"" + serial20.substr(0, 15) + "\"\n", {1, 27, 12},
       usbString(7, serial20.substr(0, 15))},
      {"a serial cut before 1.28.11 is refused", "SERIAL = \"" + serial20 + "\"\n", {1, 27, 12}, {}},
      {"long serial from 1.28.11", "SERIAL = \"" + serial40.substr(0, 31) + "\"\n", {1, 28, 11},
       usbString(7, serial40.substr(0, 31))},
      {"a serial cut from 1.28.11 is refused", "SERIAL = \"" + serial40 + "\"\n", {1, 28, 11}, {}},
      {"no version rule for major 0", "SERIAL = \"" + serial40.substr(0, 31) + "\"\n", {0, 0, 0},
       usbString(7, serial40.substr(0, 31))},
      {"short product before 1.20", "PRODUCT = \"" + serial20 + "\"\n", {1, 19, 0},
       usbString(5, serial20.substr(0, 15))},
      {"scsi vendor padded", "SCSI_VENDOR = \"ABC\"\n", {1, 30, 12},
       hexBytes("0c 41 42 43 20 20 20 20 20")},
      {"table order, not file order", "PID = 1\nVID = 2\n", {1, 30, 12}, hexBytes("03 02 00 04 01 00")},
      {"the first of duplicate keys", "VID = 1\nVID = 2\n", {1, 30, 12}, hexBytes("03 01 00")},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // No records: the file is refused and no page is built.
    EXPECT_EQ(encode(c.cfg, c.version), c.records.empty() ? std::vector<uint8_t>() : page(c.records));
  }
}

// The record text keeps the "+" and "0x" that the page drops, so the text can still show where the
// counter starts and that it is hexadecimal.
TEST_F(PgBookTest, KeepsTheRecordTextOfASerialAsWritten) {
  ASSERT_EQ(book.PGParam_Read(cfg("SERIAL = \"SN+0x00ff\"\n"), 1, 30, 12), 0);
  EXPECT_EQ(book.get_param_text(kPgTagSerial), "SN+0x00ff");
}

// The page of an advance is encoded from the file as the advance wrote it:
// another station advancing the file in between (after the file's lock was
// let go) does not put its number on this device's page.
TEST_F(PgBookTest, ThePageOfAnAdvanceCarriesItsOwnSerialWhateverTheFileSaysNext) {
  const std::string path = cfg("VID = 0x12ab\nSERIAL = \"SN+0x00ff\"\n");
  // Two PG objects stand for two stations sharing one file. The first takes 0x0100 and the second
  // 0x0101, so the file ends one ahead of what the first must put on its page.
  PG mine;
  ASSERT_EQ(mine.write_inc_serial_str(path, 1), 0);
  PG other;
  ASSERT_EQ(other.write_inc_serial_str(path, 1), 0);
  ASSERT_EQ(dir.read("params.cfg"), "VID = 0x12ab\nSERIAL = \"SN+0x0101\"\n");
  std::vector<uint8_t> encoded(kPage, 0xEE);
  // Has to follow write_inc_serial_str on the same object, because the values come from that
  // advance. Reading the path again here would give SN0101 and two devices with the same serial.
  ASSERT_EQ(mine.encode_advanced_page(path, encoded.data(), kPage, 1, 30, 12), 0);
  EXPECT_EQ(encoded, page(concat(hexBytes("03 ab 12"), usbString(kPgTagSerial, "SN0100"))));
  EXPECT_EQ(mine.get_serial_text(), "SN+0x0100");
}

// The values an advance read are checked as a file read for encoding is:
// a file changed between the run's check and the advance (another station
// saving its panel) cannot put a value on the page that the check refuses.
TEST_F(PgBookTest, ThePageOfAnAdvanceRefusesValuesThePageCannotCarry) {
  // The quoted VID does not stop the advance, which returns 0 and moves the serial on. The refusal
  // comes when the page is encoded.
  const std::string path = cfg("VID = \"0x12ab\"\nSERIAL = \"SN+0x00ff\"\n");
  PG mine;
  ASSERT_EQ(mine.write_inc_serial_str(path, 1), 0);
  std::vector<uint8_t> encoded(kPage, 0xEE);
  EXPECT_EQ(mine.encode_advanced_page(path, encoded.data(), kPage, 1, 30, 12), -1);
}

// One way to get no page, with a fragment of the log that tells it from the others.
struct FailureCase {
  const char* what;
  bool nullBuffer;
  bool missingFile;
  std::string cfg;
  const char* logged;
};

// The three failures share the status -1, so the log is what tells them apart. A file without a
// single known key counts as a failure too, rather than giving a page of zeros.
TEST_F(PgBookTest, ReportsWhyNoPageWasBuilt) {
  const FailureCase cases[] = {
      {"null buffer", true, false, "VID = 1\n", "PG_p::PGParam_Encode_Buf"},
      {"missing file", false, true, "", "Failed."},
      {"no usable key", false, false, "; nothing\nOTHER = 5\nNOTE = \"text\"\n", "Read_Book is Empty."},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    // The missing case takes a path in the scratch folder without writing a file there.
    std::string path = c.missingFile ? dir.file("missing.cfg") : cfg(c.cfg);
    std::vector<uint8_t> buffer(kPage, 0xEE);
    EXPECT_EQ(book.PGParam_Encode_Buf(path, c.nullBuffer ? nullptr : buffer.data(), kPage, 1, 30, 12),
              -1);
    EXPECT_EQ(log.count(c.logged), 1u);
    // Every failure also gives one critical entry naming the encode call. In the null buffer case
    // that entry is the one the shorter fragment above matches as well.
    EXPECT_EQ(log.count("[CRITICAL]PG_p::PGParam_Encode_Buf("), 1u);
  }
}

TEST_F(PgBookTest, NamesTheMissingFileAndLeavesTheBufferAlone) {
  LogCapture log;
  const std::string path = dir.file("missing.cfg");
  std::vector<uint8_t> buffer(kPage, 0xEE);
  EXPECT_EQ(book.PGParam_Encode_Buf(path, buffer.data(), kPage, 1, 30, 12), -1);
  EXPECT_EQ(log.count("PGParam_Read " + path + " Failed."), 1u);
  // A failed read must happen before the buffer is touched, so a caller's earlier content
  // survives.
  EXPECT_EQ(buffer, repeated(0xEE, kPage));
}

TEST_F(PgBookTest, NamesANonAsciiPathAsWritten) {
  LogCapture log;
  // The escapes are the UTF-8 bytes of two umlauts. The file is never created, so the read fails
  // and the path must come out in the log byte for byte.
  const std::string path = dir.file("Konfiguration-\xc3\xa4\xc3\xb6.cfg");
  std::vector<uint8_t> buffer(kPage);
  EXPECT_EQ(book.PGParam_Encode_Buf(path, buffer.data(), kPage, 1, 30, 12), -1);
  EXPECT_EQ(log.count("PGParam_Read " + path + " Failed."), 1u) << log.joined();
}

TEST_F(PgBookTest, NeverWritesBeyondTheGivenSize) {
  std::vector<uint8_t> buffer(64, 0xEE);
  const std::string path = cfg(testsupport::allKeysCfgText());
  // The buffer has 64 bytes but the call is told 10. Records past the tenth byte are dropped and
  // the call still returns 0, so success does not tell a caller that the book fitted.
  ASSERT_EQ(book.PGParam_Encode_Buf(path, buffer.data(), 10, 1, 30, 12), 0);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 10, buffer.end()), repeated(0xEE, 54));
  EXPECT_EQ(buffer[0], kPgTagU2Phy);
}

TEST_F(PgBookTest, AllKeysAtTheirLargestDecodeBackToTheSameRecords) {
  const std::vector<uint8_t> encoded = encode(testsupport::allKeysCfgText());
  ASSERT_EQ(encoded.size(), kPage);
  EXPECT_NE(encoded[850], 0);
  // With the keys at their largest the last non-zero byte is at offset 850, and the tail from 851
  // on must be zero.
  EXPECT_EQ(std::vector<uint8_t>(encoded.begin() + 851, encoded.end()), repeated(0, kPage - 851));

  PG_p device;
  ASSERT_EQ(device.PGParam_Decode_Buf(encoded.data(), kPage, 1, 30, 12), 0);
  // One object holds what was written and the other what was decoded. Both are in table order, so
  // index i means the same key in each.
  const std::vector<PGParam>& written = book.readBook();
  const std::vector<PGParam>& decoded = device.decodedBook();
  ASSERT_EQ(written.size(), 49u);
  ASSERT_EQ(decoded.size(), 49u);
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(written[i].key);
    EXPECT_EQ(decoded[i].tag, written[i].tag);
    EXPECT_EQ(decoded[i].size, written[i].size);
    // A written record starts with its tag and a decoded one does not, so the tag is taken off
    // before comparing.
    std::vector<uint8_t> payload(written[i].bytes.begin() + 1, written[i].bytes.end());
    // Written strings also carry the length and type bytes, which the decoder leaves out of the
    // payload.
    if (written[i].type == PG_USB_STRING) payload.erase(payload.begin(), payload.begin() + 2);
    EXPECT_EQ(decoded[i].bytes, payload);
    if (written[i].type == PG_NUMBER) {
      // The numbers in this file have all bits set, and the text has two digits per byte: a 2-byte
      // field reads 0xffff.
      EXPECT_EQ(decoded[i].text, "0x" + std::string(2 * decoded[i].size, 'f'));
    }
  }
  // The seventh record is the serial, at its full 31 characters. Its markers are gone because the
  // page does not carry them.
  EXPECT_EQ(decoded[6].text, "SN2024ABCDEFGHIJKLMNOPQRSTU00ff");
}

TEST_F(PgBookTest, GettersReadTheBookOfTheLastRead) {
  // Reading alone accepts a PD wider than its 4 bytes; the refusal of values that do not fit is
  // seen on encoding and in check_cfg.
  ASSERT_EQ(book.PGParam_Read(cfg("VID = 0x12ab\n"
                                  "PD = 0x123456789\n"
                                  "CDROM_CFG = 01 02 03 04 05 06 07 08\n"
                                  "SCSI_VENDOR = \"ABC\"\n"),
                              1, 30, 12),
            0);
  struct NumberCase {
    int32_t tag;
    bool found;
    int32_t value;
  };
  const NumberCase numbers[] = {
      {kPgTagVid, true, 0x12ab},
      {24, true, 0x23456789},              // PD: the low 32 bits
      {kPgTagCdromCfg, true, 0x04030201},  // fixed bytes read little-endian
      {kPgTagScsiVendor, false, 0},        // strings have no number
      {kPgTagPid, false, 0},               // not in the file
  };
  for (const NumberCase& c : numbers) {
    SCOPED_TRACE(c.tag);
    int32_t value = 0;
    EXPECT_EQ(book.get_param_number(c.tag, value), c.found);
    // When the getter returns false, nothing is promised here about the output value, so callers
    // should look at the result first.
    if (c.found) {
      EXPECT_EQ(value, c.value);
    }
  }
  EXPECT_EQ(book.get_param_text(kPgTagScsiVendor), "ABC");
  EXPECT_EQ(book.get_param_text(kPgTagVid), "0x12ab");
  // The text getter has no status: a key that is not in the book gives "n/a".
  EXPECT_EQ(book.get_param_text(kPgTagSerial), "n/a");

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(book.get_param_bytes(kPgTagCdromCfg, bytes));
  // The bytes come without the tag and with the padding: 8 bytes from the file and 7 zeros fill
  // the 15-byte field.
  EXPECT_EQ(bytes, concat(hexBytes("01 02 03 04 05 06 07 08"), repeated(0, 7)));
  EXPECT_FALSE(book.get_param_bytes(kPgTagSerial, bytes));
}

TEST_F(PgBookTest, SettersChangeOnlyKeysOfTheirKindAndWriteBack) {
  const std::string path = cfg("; identity\nVID = 0x12ab\nSERIAL = \"SN+0001\"\nDISK_HOTPLUG = yes\n");
  ASSERT_EQ(book.PGParam_Read(path, 1, 30, 12), 0);
  // A setter changes a key that the read book holds and that is of its kind. A wrong kind, an
  // absent key and a number that is no parameter all give -2, so a setter cannot add a key to the
  // file.
  EXPECT_EQ(book.set_param_number(kPgTagVid, 0x3456), 0);
  EXPECT_EQ(book.set_param_text(kPgTagSerial, "SN+0042"), 0);
  EXPECT_EQ(book.set_param_number(kPgTagSerial, 5), -2);   // a string key
  EXPECT_EQ(book.set_param_text(kPgTagVid, "x"), -2);      // a number key
  EXPECT_EQ(book.set_param_number(kPgTagPid, 1), -2);      // not in the file
  EXPECT_EQ(book.set_param_number(14, 1), -2);             // not a parameter
  ASSERT_EQ(book.write_cfg(path), 0);

  // A fresh object is used so that the values can only come from the written file, not from the
  // book that was changed.
  PG_p reread;
  ASSERT_EQ(reread.PGParam_Read(path, 1, 30, 12), 0);
  int32_t vid = 0;
  EXPECT_TRUE(reread.get_param_number(kPgTagVid, vid));
  EXPECT_EQ(vid, 0x3456);
  EXPECT_EQ(reread.get_param_text(kPgTagSerial), "SN+0042");
  // Tag 8 is DISK_HOTPLUG, which no setter touched: its "yes" must still mean 1 after the rewrite.
  EXPECT_EQ(reread.get_param_text(8), "0x01");
}

TEST_F(PgBookTest, DecodingRejectsOnlyANullBufferOrANegativeLength) {
  const std::vector<uint8_t> bytes = hexBytes("03 ab 12");
  EXPECT_EQ(book.PGParam_Decode_Buf(nullptr, 3, 1, 30, 12), -1);
  EXPECT_EQ(book.PGParam_Decode_Buf(bytes.data(), -1, 1, 30, 12), -1);
  // Length 0 is a valid, empty page: the result is success with no records, unlike encoding, where
  // an empty book fails.
  EXPECT_EQ(book.PGParam_Decode_Buf(bytes.data(), 0, 1, 30, 12), 0);
  EXPECT_TRUE(book.decodedBook().empty());
  ASSERT_EQ(book.PGParam_Decode_Buf(bytes.data(), 3, 1, 30, 12), 0);
  ASSERT_EQ(book.decodedBook().size(), 1u);
  EXPECT_EQ(book.decodedBook()[0].number, 0x12abu);
}

// Version 0.30.12 is below 1.28.11, so the serial field shows 30 bytes (15 characters). Encoding
// with 0.0.0 differs: there it means no version, and the long field applies.
TEST_F(PgBookTest, DecodingAlwaysAppliesTheVersionRule) {
  const std::vector<uint8_t> bytes = hexBytes("07 04 03 41 00");
  ASSERT_EQ(book.PGParam_Decode_Buf(bytes.data(), 5, 0, 30, 12), 0);
  EXPECT_EQ(book.decodedBook()[0].size, 30u);
}

TEST_F(PgBookTest, EncodingWithoutAVersionIgnoresAnEarlierDecoding) {
  const std::string serial31(31, 'S');  // fits the long serial field only
  const std::vector<uint8_t> empty(1, 0);
  // Decoding for 1.10.0 sets the short serial field. If that carried over, the 31-character serial
  // encoded next would be refused for passing 15.
  ASSERT_EQ(book.PGParam_Decode_Buf(empty.data(), 1, 1, 10, 0), 0);
  EXPECT_EQ(encode("SERIAL = \"" + serial31 + "\"\n", {0, 0, 0}), page(usbString(7, serial31)));
}

TEST(PgBookTables, EachBookKeepsItsOwnVersionRule) {
  PG_p oldFirmware;
  PG_p newFirmware;
  oldFirmware.apply_fw_version(1, 10, 0);
  newFirmware.apply_fw_version(1, 30, 12);
  EXPECT_EQ(findPgKey(oldFirmware.keyTable(), kPgTagSerial)->size, 30u);
  EXPECT_EQ(findPgKey(newFirmware.keyTable(), kPgTagSerial)->size, 62u);
  // A field of 62 bytes holds 31 characters and one of 30 holds 15. The shared table must keep its
  // 62 after a book applied an older version, or other books would inherit the limit.
  EXPECT_EQ(findPgKey(pgKeyTable(), kPgTagSerial)->size, 62u);
}

// The page carries the serial without markers while get_serial_text returns it as the file has it,
// so the two must not be compared directly.
TEST(PgFacade, EncodesAndTellsTheSerialTheDeviceGets) {
  ScratchFolder dir;
  const std::string path = dir.write("p.cfg", "SERIAL = \"SN+0x00ff\"\n");
  PG pg;
  std::vector<uint8_t> buffer(kPage, 0);
  ASSERT_EQ(pg.PGParam_Encode_Buf(path, buffer.data(), kPage, 1, 30, 12), 0);
  EXPECT_EQ(buffer, page(usbString(7, "SN00ff")));
  EXPECT_EQ(pg.get_serial_text(), "SN+0x00ff");
}

struct IncrementCase {
  const char* what;
  std::string cfg;  // empty: no file at all
  int status;
  std::string fileAfter;  // empty: as before
  std::string logged;
};

// Each status names a stage: -1 for an unreadable file, -3 when no quoted serial is found, -4 when
// nothing stands before the "+". The counter keeps its width, 0001 becoming 0002.
TEST(PgSerialIncrement, AdvancesTheFileOrSaysWhyNot) {
  const IncrementCase cases[] = {
      {"decimal counter", "SERIAL = \"SN+0001\"\n", 0, "SERIAL = \"SN+0002\"\n", ""},
      {"no file", "", -1, "", "[Error]Read_CfgFile "},
      {"unquoted", "SERIAL = SN+0001\n", -3, "", "[Error]Extract_KeyValue 7 Failed."},
      {"no serial", "VID = 1\n", -3, "", "[Error]Extract_KeyValue 7 Failed."},
      {"empty segment", "SERIAL = \"+0001\"\n", -4, "", "PG_p::write_inc_serial_str("},
  };
  for (const IncrementCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    const std::string path = c.cfg.empty() ? dir.file("serial.cfg") : dir.write("serial.cfg", c.cfg);
    LogCapture log;
    PG pg;
    EXPECT_EQ(pg.write_inc_serial_str(path, 1), c.status);
    // A failure must leave the file as it was. With no file, the read has to give an empty text,
    // so the failed advance must not have created one.
    EXPECT_EQ(dir.read("serial.cfg"), c.fileAfter.empty() ? c.cfg : c.fileAfter);
    if (c.logged.empty()) {
      EXPECT_TRUE(log.lines().empty()) << log.joined();
    } else {
      EXPECT_EQ(log.count(c.logged), 1u) << log.joined();
      EXPECT_EQ(log.count("[CRITICAL]PG_p::write_inc_serial_str("), 1u) << log.joined();
    }
  }
}

TEST(PgSerialIncrement, TheDeviceGetsTheAdvancedSerialWithoutMarkers) {
  ScratchFolder dir;
  const std::string path = dir.write("p.cfg", "SERIAL = \"SN2024+0x00ff\"\n");
  PG pg;
  // The advance comes first, since encoding reads the file again: 0x00ff becomes 0x0100, and that
  // is what the page carries.
  ASSERT_EQ(pg.write_inc_serial_str(path, 1), 0);
  std::vector<uint8_t> buffer(kPage, 0);
  ASSERT_EQ(pg.PGParam_Encode_Buf(path, buffer.data(), kPage, 1, 30, 12), 0);
  EXPECT_EQ(buffer, page(usbString(7, "SN20240100")));
  EXPECT_EQ(pg.get_serial_text(), "SN2024+0x0100");
}

}  // namespace
