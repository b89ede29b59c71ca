// The .cfg's serial with its counter drawn from a shared source: the range
// the source is asked for, the number written back within the counter's
// width, and a file left as it was when nothing can be drawn.
#include <gtest/gtest.h>

#include "bridge/serial_increment.h"
#include "scratch_folder.h"

namespace {

struct DrawCase {
  const char* name;
  std::string serial;    // SERIAL's value before
  int64_t drawn;         // what the source gives
  std::string range;     // what the source is asked for
  int64_t first;         // where a new range starts
  std::string after;     // SERIAL's value afterwards
};

class SerialDrawTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(SerialDrawTest, AsksForTheRangeAndWritesTheNumberDrawn) {
  const DrawCase& c = GetParam();
  ScratchFolder dir;
  const std::string path = dir.write("s.cfg", "SERIAL = \"" + c.serial + "\"\n");
  GeneralParser parser;
  std::string askedRange;
  // Starts at -1, which no row expects, so a source that was never asked fails the comparison
  // below.
  int64_t askedFirst = -1;
  // The lambda plays the shared source: it notes the request, hands over the row's number and
  // reports success.
  const SerialAdvance result = drawSerialInFile(parser, path, "SERIAL",
                                                [&](const std::string& range, int64_t first, int64_t* value, std::string*) {
                                                  askedRange = range;
                                                  askedFirst = first;
                                                  *value = c.drawn;
                                                  return true;
                                                });
  EXPECT_EQ(result.failure, SerialAdvanceFailure::None) << result.error;
  EXPECT_EQ(askedRange, c.range);
  EXPECT_EQ(askedFirst, c.first);
  EXPECT_EQ(dir.read("s.cfg"), "SERIAL = \"" + c.after + "\"\n");
}

// The range is the serial with its first counter replaced by base and width, so serials that
// differ only in that counter share one range. The first number is the counter plus one and is not
// wrapped: 99 asks for 100. The drawn number is cut to the width on writing, so 123 in two digits
// becomes 23. In "7+0003" the 7 is the counter, and 0003 stays as plain text.
INSTANTIATE_TEST_SUITE_P(
    Serials, SerialDrawTest,
    ::testing::Values(DrawCase{"Decimal", "KX5530BCG+000001", 17, "KX5530BCG+<dec:6>", 2, "KX5530BCG+000017"},
                      DrawCase{"Hexadecimal", "SN+0x00ff+A", 0x1234, "SN+<hex:4>+A", 0x100, "SN+0x1234+A"},
                      DrawCase{"WrapsWithinTheWidth", "SN+99", 123, "SN+<dec:2>", 100, "SN+23"},
                      DrawCase{"OnlyTheFirstCounter", "7+0003", 9, "<dec:1>+0003", 8, "9+0003"}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return info.param.name; });

TEST(SerialDraw, NothingDrawnLeavesTheFileAsItWasAndSaysWhy) {
  struct Case {
    const char* serial;
    bool sourceAnswers;
    SerialAdvanceFailure failure;
    const char* why;
  } cases[] = {
      {"SN+0001", false, SerialAdvanceFailure::DrawFailed, "records database postgresql://line@/db: gone"},
      {"SN0001A", true, SerialAdvanceFailure::ConversionFailed, "no counter"},
      {"SN+1234567890123456789", true, SerialAdvanceFailure::ConversionFailed, "too wide"},
  };
  // The second and third rows fail although the source would answer, so the fault lies in the
  // serial itself.
  for (const Case& c : cases) {
    ScratchFolder dir;
    const std::string content = std::string("SERIAL = \"") + c.serial + "\"\n";
    const std::string path = dir.write("s.cfg", content);
    GeneralParser parser;
    const SerialAdvance result =
        drawSerialInFile(parser, path, "SERIAL", [&](const std::string&, int64_t, int64_t* value, std::string* error) {
          *value = 5;
          if (!c.sourceAnswers) *error = "records database postgresql://line@/db: gone";
          return c.sourceAnswers;
        });
    EXPECT_EQ(result.failure, c.failure) << c.serial;
    // The source's own message has to reach the caller inside the result's error text.
    EXPECT_NE(result.error.find(c.why), std::string::npos) << c.serial << ": " << result.error;
    EXPECT_EQ(serialAdvanceStatus(result.failure), c.sourceAnswers ? -4 : -5);
    EXPECT_EQ(dir.read("s.cfg"), content) << c.serial;
  }
}

}  // namespace
