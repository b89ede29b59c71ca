// The one diagnostic log of the program. Every module reports through the
// macros below, which supply the caller's file, qualified function name and
// line. A line reads "[CRITICAL]Class::function(123) text\n".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum LogLevel : uint8_t {
  LOG_TRACE = 0,
  LOG_DEBUG = 1,
  LOG_WARNING = 2,
  LOG_CRITICAL = 3,
  LOG_FATAL = 4,
};

// Messages below this level are dropped before any formatting work.
constexpr uint8_t kLogThreshold = LOG_WARNING;

void log_printf(uint8_t level, const char* file, const char* function, int line, const char* format,
                ...) __attribute__((format(printf, 5, 6)));
// Wide variant: in `format`, %s takes a wide string, like %ls.
void log_wprintf(uint8_t level, const wchar_t* file, const wchar_t* function, int line,
                 const wchar_t* format, ...);

// The system's text for an error code, ending in a line break; for a code
// without text "Format message failed.Error: <code>".
std::string sys_error_text(int32_t code);
std::wstring sys_error_wtext(int32_t code);

// Where finished lines go besides the debugger channel. The default writes
// them to standard error; a Qt program installs one that hands them to Qt's
// message output. Install before threads start.
using LogMessageOutput = std::function<void(const std::string& line)>;
void setLogMessageOutput(LogMessageOutput output);

namespace logdetail {
// "int Foo::bar(int) const" -> "Foo::bar".
std::string qualifiedName(const char* prettyFunction);
std::wstring wideQualifiedName(const char* prettyFunction);
std::wstring widen(const char* text);
}  // namespace logdetail

#define BL_LOG(level, ...)                                                                   \
  do {                                                                                       \
    if ((level) >= kLogThreshold)                                                            \
      log_printf((level), __FILE__, logdetail::qualifiedName(__PRETTY_FUNCTION__).c_str(), \
                 __LINE__, __VA_ARGS__);                                                     \
  } while (0)

#define BL_WLOG(level, ...)                                                        \
  do {                                                                             \
    if ((level) >= kLogThreshold)                                                  \
      log_wprintf((level), logdetail::widen(__FILE__).c_str(),                     \
                  logdetail::wideQualifiedName(__PRETTY_FUNCTION__).c_str(), __LINE__, \
                  __VA_ARGS__);                                                    \
  } while (0)
