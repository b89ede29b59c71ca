#include "bridge/console_output.h"

namespace {

std::FILE*& consoleStream() {
  static std::FILE* stream = stdout;
  return stream;
}

}  // namespace

void setConsoleStream(std::FILE* stream) { consoleStream() = stream ? stream : stdout; }

void consolePrint(const std::string& text) {
  std::FILE* stream = consoleStream();
  std::fputs(text.c_str(), stream);
  std::fflush(stream);
}
