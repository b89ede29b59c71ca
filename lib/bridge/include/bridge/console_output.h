// Where the library's own console lines go: the sense dump of a refused
// command, the Opal set-up's failing step, the parser's complaints. The
// window program reads them on standard output (the default); a front end
// whose standard output carries data sends them elsewhere.
#pragma once

#include <functional>
#include <string>

// Receives each piece of console text as it is written. Set once at
// start-up, before threads; an empty function restores standard output.
using ConsoleOutput = std::function<void(const std::string& text)>;
void setConsoleOutput(ConsoleOutput output);

void consolePrint(const std::string& text);

// Collects the console text written while it lives instead of passing it
// on (single-threaded front ends, around one library call).
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  const std::string& text() const { return text_; }

 private:
  ConsoleOutput previous_;
  std::string text_;
};
