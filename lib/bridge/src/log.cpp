#include "bridge/log.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <sstream>

#include "platform/system_text.h"

namespace {

constexpr size_t kNarrowBuffer = 4096;  // at most 4095 characters of text
constexpr size_t kWideChars = 2048;     // at most 2047 wide characters of text

const char* prefix(uint8_t level) {
  switch (level) {
    case LOG_TRACE:
    case LOG_DEBUG:
      return "[DEBUG]";
    case LOG_WARNING:
      return "[WARNING]";
    case LOG_CRITICAL:
      return "[CRITICAL]";
    case LOG_FATAL:
      return "[FATAL]";
    default:
      return "";
  }
}

std::mutex& outputMutex() {
  static std::mutex m;
  return m;
}

LogMessageOutput& messageOutput() {
  static LogMessageOutput output;
  return output;
}

// Hands one finished line to the debugger channel and the message output.
// Whole lines only: threads never interleave inside a line.
void emitLine(const std::string& line) {
  platform::debugOutput(line);
  std::lock_guard<std::mutex> lock(outputMutex());
  if (messageOutput()) {
    messageOutput()(line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
}

std::string toUtf8(const std::wstring& text) {
  std::string out;
  for (wchar_t wc : text) {
    const uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// In the program's wide formats %s takes a wide string; glibc's wide
// printf reads %s as a narrow one, so every plain %s becomes %ls.
std::wstring widenStringConversions(const wchar_t* format) {
  std::wstring out;
  for (const wchar_t* p = format; *p; ++p) {
    out += *p;
    if (*p != L'%') continue;
    if (p[1] == L'%') {
      out += *++p;
      continue;
    }
    // Copy flags, width, precision and length modifiers up to the conversion.
    bool hasLength = false;
    while (p[1] && std::wcschr(L"-+ #0123456789.*hlLqjzt", p[1])) {
      if (std::wcschr(L"hlLqjzt", p[1])) hasLength = true;
      out += *++p;
    }
    if (p[1] == L's' && !hasLength) out += L'l';
  }
  return out;
}

}  // namespace

void log_printf(uint8_t level, const char* /*file*/, const char* function, int line,
                const char* format, ...) {
  if (level < kLogThreshold) return;
  std::ostringstream stream;
  if (level <= LOG_FATAL) stream << prefix(level);
  stream << function << '(' << line << ") ";

  char text[kNarrowBuffer];
  text[0] = '\0';
  va_list args;
  va_start(args, format);
  if (std::vsnprintf(text, sizeof text, format, args) < 0) text[sizeof text - 1] = '\0';
  va_end(args);

  stream << text << '\n';
  emitLine(stream.str());
}

void log_wprintf(uint8_t level, const wchar_t* /*file*/, const wchar_t* function, int line,
                 const wchar_t* format, ...) {
  if (level < kLogThreshold) return;
  std::wostringstream stream;
  if (level <= LOG_FATAL) stream << prefix(level);
  stream << function << L'(' << line << L") ";

  const std::wstring glibcFormat = widenStringConversions(format);
  wchar_t text[kWideChars];
  va_list args;
  va_start(args, format);
  // On overflow vswprintf fails; whatever it wrote is kept and cut at the
  // last character that fits.
  std::wmemset(text, 0, kWideChars);
  std::vswprintf(text, kWideChars, glibcFormat.c_str(), args);
  va_end(args);
  text[kWideChars - 1] = L'\0';

  stream << text << L'\n';
  emitLine(toUtf8(stream.str()));
}

std::string sys_error_text(int32_t code) {
  std::string text;
  int32_t failure = 0;
  if (platform::systemMessage(code, &text, &failure)) return text;
  char fallback[64];
  std::snprintf(fallback, sizeof fallback, "Format message failed.Error: %d", failure);
  return fallback;
}

std::wstring sys_error_wtext(int32_t code) { return logdetail::widen(sys_error_text(code).c_str()); }

void setLogMessageOutput(LogMessageOutput output) { messageOutput() = std::move(output); }

namespace logdetail {

std::string qualifiedName(const char* prettyFunction) {
  // Cut the parameter list at the '(' that closes the name (skipping the
  // one of "operator()"), then the return type before the last top-level space.
  const std::string text(prettyFunction);
  size_t open = text.find('(');
  if (open != std::string::npos && text.compare(open, 3, "()(") == 0) open += 2;
  std::string head = text.substr(0, open);
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '<') ++depth;
    if (c == '>') --depth;
    if (c == ' ' && depth == 0 && head.compare(i + 1, 8, "operator") != 0 &&
        (i < 8 || head.compare(i - 8, 8, "operator") != 0))
      start = i + 1;
  }
  return head.substr(start);
}

std::wstring widen(const char* text) {
  std::wstring out;
  for (const char* p = text; *p; ++p) out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  return out;
}

std::wstring wideQualifiedName(const char* prettyFunction) {
  return widen(qualifiedName(prettyFunction).c_str());
}

}  // namespace logdetail
