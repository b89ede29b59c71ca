// Where the library's own console lines go: the sense dump of a refused
// command, the Opal set-up's failing step, the parser's complaints. The
// window program reads them on standard output (the default); a front end
// whose standard output carries data sends them to standard error.
#pragma once

#include <cstdio>
#include <string>

// Set once at start-up, before threads.
void setConsoleStream(std::FILE* stream);
// Writes `text` as it is and flushes.
void consolePrint(const std::string& text);
