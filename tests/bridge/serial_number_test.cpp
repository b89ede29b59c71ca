// Advancing the counter inside a serial number text, and the serial the
// device receives for it.
#include <gtest/gtest.h>

#include "bridge/serial_number.h"

namespace {

// One row: a serial, the step to add, and the two texts that follow from it, the one kept with its
// markers and the one sent to the device.
struct SerialCase {
  const char* before;
  int64_t increment;
  const char* after;   // nullptr: the conversion fails
  const char* device;  // what the device receives for `after`
};

class SerialAdvanceTextTest : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialAdvanceTextTest, AdvancesTheFirstCounter) {
  const SerialCase& c = GetParam();
  std::string next = "untouched";
  std::string error;
  const bool ok = advanceSerialText(c.before, c.increment, &next, &error);
  if (!c.after) {
    EXPECT_FALSE(ok) << next;
    EXPECT_FALSE(error.empty());
    // A failing row has no device text either, and a std::string must not be compared with a null
    // pointer.
    return;
  }
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(next, c.after);
  EXPECT_EQ(serialWithoutMarkers(next), c.device);
}

// The counter is the first segment made only of digits, or of 0x and hex digits: in "2024+0001" it
// is 2024, while "SN2024" is text. Results wrap within the width: 5 - 23 = -18 gives 9982 in four
// digits, and 9999 + 10001 = 20000 gives 0000. The device text loses each plus sign but only the
// counter's 0x, so "AB+0x20+0x20" becomes "AB200x20". A trailing plus is dropped, whereas an empty
// segment before the counter is an error. Seventeen hex digits are refused, though decimal
// counters may be longer.
INSTANTIATE_TEST_SUITE_P(
    Serials, SerialAdvanceTextTest,
    ::testing::Values(
        SerialCase{"SN+0001", 1, "SN+0002", "SN0002"},
        SerialCase{"SN+0x00ff", 1, "SN+0x0100", "SN0100"},
        SerialCase{"SN2024+0x00ff", 1, "SN2024+0x0100", "SN20240100"},
        SerialCase{"SN+0xFF", 1, "SN+0x00", "SN00"},  // wraps, lower case
        SerialCase{"SN+999", 1, "SN+000", "SN000"},
        SerialCase{"2024+0001", 1, "2025+0001", "20250001"},
        SerialCase{"SN0001", 1, "SN0001", "SN0001"},  // no counter
        SerialCase{"SN+0001+A", 1, "SN+0002+A", "SN0002A"},
        SerialCase{"SN+0001+", 1, "SN+0002", "SN0002"},
        SerialCase{"SN+0002", -1, "SN+0001", "SN0001"},
        SerialCase{"SN+0000", -1, "SN+9999", "SN9999"},  // wraps within the width
        SerialCase{"SN+0005", -23, "SN+9982", "SN9982"},
        SerialCase{"SN+9999", 10001, "SN+0000", "SN0000"},
        SerialCase{"SN+0x0000", -1, "SN+0xffff", "SNffff"},
        SerialCase{"SN+0x", 1, "SN+0x", "SN"},          // a counter of no width
        // Decimal counters of any width wrap within it, in both directions.
        SerialCase{"SN+9999999999999999999", 1, "SN+0000000000000000000", "SN0000000000000000000"},
        SerialCase{"SN+0000000000000000000", -1, "SN+9999999999999999999", "SN9999999999999999999"},
        SerialCase{"SN+18446744073709551615", 1, "SN+18446744073709551616", "SN18446744073709551616"},
        SerialCase{"SN+00000000000000000000", -1, "SN+99999999999999999999", "SN99999999999999999999"},
        SerialCase{"SN+99999999999999999999", 2, "SN+00000000000000000001", "SN00000000000000000001"},
        SerialCase{"SN+0999", -2147483648, "SN+7351", "SN7351"},
        SerialCase{"AB+0x10+0x20", 16, "AB+0x20+0x20", "AB200x20"},
        SerialCase{"", 1, "", ""},
        SerialCase{"+0001", 1, nullptr, nullptr},
        SerialCase{"SN++0001", 1, nullptr, nullptr},
        SerialCase{"+", 1, nullptr, nullptr},
        SerialCase{"SN+0x10000000000000000", 1, nullptr, nullptr}));

TEST(SerialSplitTest, SegmentsKeepTheirTextAndWidth) {
  std::vector<SerialSegment> segments;
  std::string error;
  ASSERT_TRUE(split_serial("SN+0X00Ff+0042+x", '+', &segments, &error));
  // Stops here on a wrong count, because the checks below index the segments.
  ASSERT_EQ(segments.size(), 4u);
  EXPECT_EQ(segments[0].kind, SerialSegment::Text);
  EXPECT_EQ(segments[1].kind, SerialSegment::Hexadecimal);
  // The digits keep the spelling of the input; only joining turns the prefix and the digits into
  // lower case.
  EXPECT_EQ(segments[1].digits, "00Ff");
  EXPECT_EQ(segments[1].value, 0xffu);
  EXPECT_EQ(segments[2].kind, SerialSegment::Decimal);
  EXPECT_EQ(segments[2].value, 42u);
  EXPECT_EQ(join_serial(segments, '+'), "SN+0x00ff+0042+x");
}

}  // namespace
