// The .cfg reader on arbitrary bytes: never a crash, and whatever it reads
// and writes back reads again to the same values, and is then stable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bridge/general_parser.h"
#include "scratch.h"

namespace {

std::string readBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Same values as far as a rewrite keeps them (a word keeps its truth, not
// its spelling).
bool sameValues(const ParserNode& a, const ParserNode& b) {
  if (a.key != b.key || a.kind != b.kind || a.comments != b.comments) return false;
  switch (a.kind) {
    case NODE_BYTES:
      return a.bytes == b.bytes;
    case NODE_STRING:
      return a.text == b.text;
    default:
      return a.number == b.number;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every rewrite is flushed to the disk; a memory file system keeps that cheap.
  (void)fuzzScratch();
  std::freopen("/dev/null", "w", stdout);  // the reader's error lines
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = fuzzScratch() + "/in.cfg";
  const std::string out = fuzzScratch() + "/out.cfg";
  writeFuzzFile(in, data, size);
  GeneralParser first;
  if (!first.Read_CfgFile(in)) {
    if (first.Write_CfgFile(out) != -1) std::abort();  // never writes after a failed read
    return 0;
  }
  if (first.Write_CfgFile(out) != 0) return 0;  // a line that would grow too long
  const std::string written = readBack(out);
  GeneralParser second;
  if (!second.Read_CfgFile(out)) std::abort();
  if (second.nodes().size() != first.nodes().size()) std::abort();
  for (size_t i = 0; i < first.nodes().size(); ++i)
    if (!sameValues(first.nodes()[i], second.nodes()[i])) std::abort();
  if (second.Write_CfgFile(out) != 0 || readBack(out) != written) std::abort();
  return 0;
}
