/*
 * Sends console text through one process-wide sink, standard output at first, which can be
 * replaced or borrowed by a capture.
 */
#include "bridge/console_output.h"

#include <cstdio>

namespace {

void toStandardOutput(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

ConsoleOutput& output() {
  static ConsoleOutput current = toStandardOutput;
  return current;
}

}  // namespace

void setConsoleOutput(ConsoleOutput sink) { output() = sink ? std::move(sink) : toStandardOutput; }

void consolePrint(const std::string& text) { output()(text); }

ConsoleCapture::ConsoleCapture() : previous_(output()) {
  // The sink keeps this object's address, so captures must stay in place and end in reverse order
  // of creation.
  output() = [this](const std::string& text) { text_ += text; };
}

ConsoleCapture::~ConsoleCapture() { output() = std::move(previous_); }
