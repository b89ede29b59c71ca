/*
 * Checks the conversions from raw firmware and register values to the texts shown for a bridge.
 * Dates and versions are formatted from numbers, the version record is turned from bytes into
 * fields and back, and link states and boot modes go through a number to a name. All of them are
 * called directly, without a device.
 */
#include <gtest/gtest.h>

#include "bridge/boot_mode.h"
#include "bridge/fw_version_text.h"
#include "bridge/usb_link_speed.h"

namespace {

TEST(FwBuildDateText, PadsAndCuts) {
  const std::pair<uint32_t, const char*> cases[] = {
      {20210711, "2021.07.11"},
      {210711, "0021.07.11"},     // fewer than 8 digits: leading zeros
      {0, "0000.00.00"},
      {120210711, "2021.07.11"},  // more than 8 digits: the last 8
      {4294967295u, "9496.72.95"},
  };
  for (const auto& [date, text] : cases) EXPECT_EQ(fwBuildDateText(date), text) << date;
}

TEST(FwVersionText, ThreeNumbers) {
  EXPECT_EQ(fwVersionText({1, 12, 300, 7, 0}), "1.12.300");
}

TEST(FwVersionRecordBytes, LittleEndianRoundTrip) {
  // The last four bytes are 0x0134749F, low byte first, which is 20214943. Bytes 12 to 15 are a
  // fourth number that only the comparison of the bytes covers.
  const uint8_t bytes[20] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0x9F, 0x74, 0x34, 0x01};
  const FwVersionRecord r = fwVersionFromBytes(bytes);
  EXPECT_EQ(r.major, 1u);
  EXPECT_EQ(r.minor, 2u);
  EXPECT_EQ(r.patch, 3u);
  EXPECT_EQ(r.build_date, 20214943u);
  uint8_t back[20] = {};
  fwVersionToBytes(r, back);
  EXPECT_EQ(0, memcmp(back, bytes, 20));
}

TEST(UsbLinkSpeed, StateBitsAndNames) {
  // Indexed by the low three bits of the state. The loop sets all higher bits, so a conversion
  // that does not mask them fails.
  const int32_t expected[8] = {3, 2, 1, 2, 5, 6, 0, 0};
  for (uint32_t state = 0; state < 8; ++state)
    EXPECT_EQ(usbLinkSpeedFromState(0xFFFFFFF8u | state), expected[state]) << state;
  EXPECT_STREQ(usbLinkSpeedName(usbLinkSpeedFromState(6)), "UNKNOWN");
  EXPECT_STREQ(usbLinkSpeedName(USB_SPEED_SUPER_PLUS), "SUPER_PLUS");
  EXPECT_STREQ(usbLinkSpeedName(99), "UNKNOWN");
}

TEST(BootModeNames, RawValuesAndTexts) {
  EXPECT_EQ(bootModeFromRaw(1), BOOT_FLASH);
  EXPECT_EQ(bootModeFromRaw(2), BOOT_GOLDEN);
  EXPECT_EQ(bootModeFromRaw(0), BOOT_ROM);
  EXPECT_EQ(bootModeFromRaw(3), BOOT_ROM);
  EXPECT_STREQ(bootModeName(BOOT_UNKNOWN), "Unknown");
  EXPECT_STREQ(bootModeName(BOOT_GOLDEN), "Golden");
  // An unknown mode has no name at all, whereas an unknown speed gives a text; callers must expect
  // null.
  EXPECT_EQ(bootModeName(7), nullptr);
}

}  // namespace
