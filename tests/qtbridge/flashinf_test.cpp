/*
 * Decodes small hand-made flash pages into a list of keyed items and checks the order, texts and
 * sizes of the items and the lines printed from them. A page is a run of records, each a tag byte
 * and its payload; Decode_Buf_FlashInf turns it into `items`, and print_items or rebuild_lines
 * then turns those into `lines`. Items stand in the order of the key table whatever the page
 * holds, so the tests can use fixed places such as 2 for VID and 6 for SERIAL.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "bridge/pg_key_table.h"
#include "hex_bytes.h"
#include "log_capture.h"
#include "qtbridge/flashinf.h"

using testsupport::concat;
using testsupport::hexBytes;
using testsupport::repeated;

namespace {

// A page holding VID 0x12ab and SERIAL "SN0001", zeros after.
std::vector<uint8_t> vidAndSerialPage() {
  // Tag 03 is followed by two bytes, the low one first, so ab 12 reads as 0x12ab. Tag 07 is
  // followed by a USB string descriptor: its length 0e is 14, two header bytes and six characters
  // of two bytes each.
  std::vector<uint8_t> page =
      hexBytes("03 ab 12 07 0e 03 53 00 4e 00 30 00 30 00 30 00 31 00");
  page.resize(2048, 0);
  return page;
}

TEST(FlashInf, AZeroPageGivesEveryKeyAsNotAvailable) {
  FLASH_INF info;
  const std::vector<uint8_t> page = repeated(0, 2048);
  ASSERT_EQ(info.Decode_Buf_FlashInf(page.data(), 2048, 1, 30, 12), 0);
  ASSERT_EQ(info.items.size(), 49u);
  for (size_t i = 0; i < info.items.size(); ++i) {
    EXPECT_EQ(info.items[i].key, pgKeyTable()[i].key);
    EXPECT_EQ(info.items[i].text, "n/a");
  }
}

TEST(FlashInf, DecodedKeysKeepTheirTablePlace) {
  FLASH_INF info;
  const std::vector<uint8_t> page = vidAndSerialPage();
  ASSERT_EQ(info.Decode_Buf_FlashInf(page.data(), 2048, 1, 30, 12), 0);
  ASSERT_EQ(info.items.size(), 49u);
  EXPECT_EQ(info.items[2].key, "VID");
  EXPECT_EQ(info.items[2].text, "0x12ab");
  EXPECT_EQ(info.items[6].key, "SERIAL");
  EXPECT_EQ(info.items[6].text, "SN0001");
  size_t notAvailable = 0;
  for (const PGParam& item : info.items) notAvailable += item.text == "n/a";
  // 49 items less the decoded VID and SERIAL.
  EXPECT_EQ(notAvailable, 47u);
}

TEST(FlashInf, ATagHeldTwiceShowsItsFirstRecord) {
  FLASH_INF info;
  // Two records of tag 03, holding 1 and then 2. The page ends right after the second one, without
  // any zero fill.
  const std::vector<uint8_t> page = hexBytes("03 01 00 03 02 00");
  ASSERT_EQ(info.Decode_Buf_FlashInf(page.data(), 6, 1, 30, 12), 0);
  EXPECT_EQ(info.items[2].text, "0x0001");
}

TEST(FlashInf, ARejectedPageIsLoggedAndLeavesNotAvailableItems) {
  LogCapture log;
  FLASH_INF info;
  EXPECT_EQ(info.Decode_Buf_FlashInf(nullptr, 2048, 1, 30, 12), -1);
  EXPECT_EQ(log.count("[CRITICAL]FLASH_INF::Decode_Buf_FlashInf("), 1u);
  EXPECT_EQ(log.count("PGParam_Decode_Buf fail code=-1"), 1u);
  ASSERT_EQ(info.items.size(), 49u);
  EXPECT_EQ(info.items[2].text, "n/a");
}

TEST(FlashInf, PrintsOneLineAKeyWithStringsInQuotes) {
  FLASH_INF info;
  // The six bytes in front make the page 2054 bytes long. Only 2048 are passed on, and the six cut
  // off are zeros.
  std::vector<uint8_t> page = concat(hexBytes("01 02 10 aa 11 bb"), vidAndSerialPage());
  ASSERT_EQ(info.Decode_Buf_FlashInf(page.data(), 2048, 1, 30, 12), 0);
  std::ostringstream out;
  info.print_items(out);
  ASSERT_EQ(info.lines.size(), 49u);
  EXPECT_EQ(info.lines[0], "U2PHY : 02 10 aa 11 bb ");
  EXPECT_EQ(info.lines[2], "VID : 0x12ab");
  // The quotes depend on the key and not on the text: PRODUCT gets them even around n/a, while PD
  // does not.
  EXPECT_EQ(info.lines[5], "PRODUCT : \"n/a\"");
  EXPECT_EQ(info.lines[6], "SERIAL : \"SN0001\"");
  EXPECT_EQ(info.lines[20], "PD : n/a");
  // rfind with position 0 tests only whether the output starts with this text.
  EXPECT_EQ(out.str().rfind("\n\nPrint FlashInf :\nU2PHY : 02 10 aa 11 bb \n", 0), 0u);
}

// A broken bridge's serial "S\nN\x7f\xe9": the report keeps one line a key;
// bytes above ASCII stay as the page decodes them.
TEST(FlashInf, ControlCharactersOfAPageStringShowAsQuestionMarks) {
  FLASH_INF info;
  // The length 0c is 12: two header bytes and five characters.
  std::vector<uint8_t> page = hexBytes("07 0c 03 53 00 0a 00 4e 00 7f 00 e9 00");
  page.resize(2048, 0);
  ASSERT_EQ(info.Decode_Buf_FlashInf(page.data(), 2048, 1, 30, 12), 0);
  info.rebuild_lines();
  ASSERT_EQ(info.lines.size(), 49u);
  EXPECT_EQ(info.lines[6], "SERIAL : \"S?N?\xe9\"");
}

TEST(FlashInf, PrintingANeverDecodedRecordGivesOnlyTheHeading) {
  FLASH_INF info;
  std::ostringstream out;
  info.print_items(out);
  EXPECT_EQ(out.str(), "\n\nPrint FlashInf :\n");
  EXPECT_TRUE(info.lines.empty());
}

TEST(FlashInf, ResetKeepsItemsAndVolumeTexts) {
  FLASH_INF info;
  const std::vector<uint8_t> page = vidAndSerialPage();
  ASSERT_EQ(info.Decode_Buf_FlashInf(page.data(), 2048, 1, 30, 12), 0);
  info.device_name = "Bridge";
  info.volume_label = "DATA";
  info.reset();
  // The device name becomes empty, while the nine texts below go back to n/a.
  EXPECT_EQ(info.device_name, "");
  for (const std::string* text : {&info.boot_mode, &info.interface_name, &info.model_name,
                                  &info.fw_version, &info.fw_build_date, &info.drive_letter,
                                  &info.uuid, &info.link_speed, &info.force_usb2})
    EXPECT_EQ(*text, "n/a");
  EXPECT_EQ(info.volume_label, "DATA");
  EXPECT_EQ(info.items[2].text, "0x12ab");
}

TEST(FlashInf, ACopyCarriesItsBook) {
  FLASH_INF info;
  const std::vector<uint8_t> page = vidAndSerialPage();
  ASSERT_EQ(info.Decode_Buf_FlashInf(page.data(), 2048, 1, 27, 0), 0);
  info.fw_version = "1.27.0";
  const FLASH_INF copy = info;
  EXPECT_EQ(copy.items[6].text, "SN0001");
  EXPECT_EQ(copy.fw_version, "1.27.0");
  // One entry for each of the two records on the page.
  EXPECT_EQ(copy.decodedBook().size(), 2u);
  EXPECT_EQ(findPgKey(copy.keyTable(), kPgTagSerial)->size, 30u);
}

TEST(FlashInf, ItemsTheTableLacksShowTheDevicesSizes) {
  FLASH_INF info;
  const std::vector<uint8_t> page = vidAndSerialPage();
  ASSERT_EQ(info.Decode_Buf_FlashInf(page.data(), 2048, 1, 19, 0), 0);
  EXPECT_EQ(info.items[5].key, "PRODUCT");
  // PRODUCT has no record on this page, so its size cannot come from one. The SERIAL record is 14
  // bytes long after its tag and still shows 30.
  EXPECT_EQ(info.items[5].size, 30u);
  EXPECT_EQ(info.items[6].size, 30u);
}

}  // namespace
