/*
 * Checks which log calls produce a line and exactly how that line looks. A LogCapture object
 * collects the lines while it exists; the tests then log through the macros or the narrow and wide
 * functions and compare the result. The last tests call two helpers directly, one that cuts a
 * function signature down to its name and one that turns system error numbers into text.
 */
#include "bridge/log.h"

#include <gtest/gtest.h>

#include <string>

#include "log_capture.h"

namespace {

TEST(Log, LevelsBelowWarningProduceNothing) {
  LogCapture capture;
  BL_LOG(LOG_TRACE, "trace %d", 1);
  BL_LOG(LOG_DEBUG, "debug %d", 2);
  BL_WLOG(LOG_DEBUG, L"wide %d", 3);
  EXPECT_TRUE(capture.lines().empty());
}

TEST(Log, LineFormatPerLevel) {
  struct Case {
    uint8_t level;
    const char* expected;
  } cases[] = {
      {LOG_WARNING, "[WARNING]Fn::name(12) text 5\n"},
      {LOG_CRITICAL, "[CRITICAL]Fn::name(12) text 5\n"},
      {LOG_FATAL, "[FATAL]Fn::name(12) text 5\n"},
      {7, "Fn::name(12) text 5\n"},  // above fatal: no prefix
  };
  for (const Case& c : cases) {
    // A new capture for each round, so the line of the round before is not counted.
    LogCapture capture;
    log_printf(c.level, "file.cpp", "Fn::name", 12, "text %d", 5);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], c.expected);
  }
}

TEST(Log, LongTextIsCutAt4095Characters) {
  LogCapture capture;
  const std::string text(5000, 'x');
  log_printf(LOG_CRITICAL, "f", "F", 1, "%s", text.c_str());
  // The limit applies to the formatted text alone; the prefix and the final newline come on top of
  // it.
  EXPECT_EQ(capture.lines().at(0), "[CRITICAL]F(1) " + std::string(4095, 'x') + "\n");
}

// In a standard wide format on Linux, %s would take a narrow string. Here it takes a wide one,
// like %ls, and width and alignment still work: %5s puts three spaces before "ab".
TEST(Log, WideFormatTakesWideStringsForPercentS) {
  LogCapture capture;
  log_wprintf(LOG_CRITICAL, L"f", L"F", 3, L"Error(0x%x) %s and %ls %5s|%-3s|", 0x1f, L"first",
              L"second", L"ab", L"c");
  EXPECT_EQ(capture.lines().at(0), "[CRITICAL]F(3) Error(0x1f) first and second    ab|c  |\n");
}

TEST(Log, WideTextIsCutAt2047Characters) {
  LogCapture capture;
  const std::wstring text(3000, L'y');
  log_wprintf(LOG_WARNING, L"f", L"F", 1, L"%ls", text.c_str());
  EXPECT_EQ(capture.lines().at(0), "[WARNING]F(1) " + std::string(2047, 'y') + "\n");
}

// The inputs have the form of __PRETTY_FUNCTION__. The return type may itself contain spaces and
// commas, and operator() has parentheses of its own, so cutting at the first space or parenthesis
// would give a wrong name.
TEST(Log, MacrosNameTheQualifiedFunction) {
  struct Case {
    const char* pretty;
    const char* expected;
  } cases[] = {
      {"int SptiUsb_p::read_flash(dHandle&, const uint8_t*, uint32_t)", "SptiUsb_p::read_flash"},
      {"static uint8_t SptiUsb_p::direction_of(uint8_t)", "SptiUsb_p::direction_of"},
      {"void Dlist::DEVICE_INF::open_fd()", "Dlist::DEVICE_INF::open_fd"},
      {"std::map<int, const char*> Table::get() const", "Table::get"},
      {"bool Matcher::operator()(int) const", "Matcher::operator()"},
      {"main", "main"},
  };
  for (const Case& c : cases) EXPECT_EQ(logdetail::qualifiedName(c.pretty), c.expected) << c.pretty;
}

TEST(Log, SystemErrorTexts) {
  // These numbers are Windows system error codes. For a number without a text, the result names
  // error 317, not the number asked for.
  EXPECT_EQ(sys_error_text(31), "The device did not accept the request.\n");
  EXPECT_EQ(sys_error_wtext(1117), L"The request could not be performed because of a device I/O error.\n");
  EXPECT_EQ(sys_error_text(0x12345), "Format message failed.Error: 317");
}

}  // namespace
