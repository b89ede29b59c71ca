// cfg encode / cfg decode: the configuration page built from a .cfg file,
// and a page file read back as the flash information lines.
#include <algorithm>
#include <iostream>
#include <ostream>
#include <sstream>

#include "args.h"
#include "bridge/console_output.h"
#include "bridge/pg_p.h"
#include "command.h"
#include "file_io.h"
#include "hex_dump.h"
#include "protocol/vendor_protocol.h"
#include "qtbridge/flashinf.h"

namespace cli {
namespace {

struct FwNumbers {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t patch = 0;
};

// "M.m.p", each part a number within 32 bits.
bool parseFwVersion(const std::string& text, FwNumbers* version, std::string* error) {
  uint32_t* parts[] = {&version->major, &version->minor, &version->patch};
  size_t start = 0;
  for (size_t i = 0; i < 3; ++i) {
    const size_t dot = text.find('.', start);
    const bool last = i == 2;
    if (last != (dot == std::string::npos)) {
      *error = "--fw-version: expected M.m.p, got \"" + text + "\"";
      return false;
    }
    uint64_t value = 0;
    const std::string piece = text.substr(start, last ? std::string::npos : dot - start);
    if (!parseNumber(piece, UINT32_MAX, "--fw-version", &value, error)) return false;
    *parts[i] = static_cast<uint32_t>(value);
    start = dot + 1;
  }
  return true;
}

// The first line of `text` without the parser's "GeneralParser Error: ".
std::string firstLine(const std::string& text) {
  static const std::string kPrefix = "GeneralParser Error: ";
  std::string line = text.substr(0, text.find('\n'));
  if (line.compare(0, kPrefix.size(), kPrefix) == 0) line.erase(0, kPrefix.size());
  return line;
}

// Reads the arguments shared by both commands: one file and --fw-version.
bool readCommonArgs(CliContext& ctx, const std::set<std::string>& valueOptions, ParsedArgs* args,
                    FwNumbers* version, std::string* error) {
  if (!parseArgs(ctx.args(), valueOptions, {}, args, error)) return false;
  if (args->positional.size() != 1) {
    *error = "expected exactly one file";
    return false;
  }
  return !args->has("--fw-version") || parseFwVersion(args->option("--fw-version"), version, error);
}

int runCfgEncode(CliContext& ctx) {
  ParsedArgs args;
  FwNumbers version;
  std::string error;
  if (!readCommonArgs(ctx, {"--fw-version", "--out"}, &args, &version, &error))
    return ctx.usage(error);
  const std::string& cfgPath = args.positional[0];

  // Read first so that an unreadable file and a file without usable keys get
  // their own message. The parser tells why it could not read on the
  // console; that text becomes the command's one error line instead.
  PG_p book;
  int readResult = 0;
  std::string parserMessage;
  {
    ConsoleCapture capture;
    readResult = book.PGParam_Read(cfgPath, version.major, version.minor, version.patch);
    parserMessage = capture.text();
  }
  if (readResult != 0)
    return ctx.fail(cfgPath + ": cannot read the configuration file (" + firstLine(parserMessage) + ")");
  if (const std::string problem = book.check_values(cfgPath, false); !problem.empty()) return ctx.fail(problem);
  if (book.readBook().empty())
    return ctx.fail(cfgPath + ": no key with a usable value for the configuration page");
  std::vector<uint8_t> page(protocol::kConfPageSize, 0);
  if (book.PGParam_Encode_Buf(cfgPath, page.data(), static_cast<uint32_t>(page.size()),
                              version.major, version.minor, version.patch) != 0)
    return ctx.fail(cfgPath + ": the configuration page could not be built");

  if (!args.has("--out")) {
    ctx.out() << hexDump(page.data(), page.size());
    return kExitOk;
  }
  if (!writeWholeFile(args.option("--out"), page.data(), page.size(), &error)) return ctx.fail(error);
  return kExitOk;
}

int runCfgDecode(CliContext& ctx) {
  ParsedArgs args;
  FwNumbers version;
  std::string error;
  if (!readCommonArgs(ctx, {"--fw-version"}, &args, &version, &error)) return ctx.usage(error);
  const std::string& pagePath = args.positional[0];

  std::vector<uint8_t> page;
  if (!readWholeFile(pagePath, &page, &error)) return ctx.fail(error);
  if (page.empty()) return ctx.fail(pagePath + ": the page file is empty");
  // A page is 2048 bytes; a shorter file is decoded as far as it goes.
  page.resize(std::min<size_t>(page.size(), protocol::kConfPageSize));

  FLASH_INF info;
  if (info.Decode_Buf_FlashInf(page.data(), static_cast<int32_t>(page.size()), version.major,
                               version.minor, version.patch) != 0)
    return ctx.fail(pagePath + ": the page could not be decoded");
  info.rebuild_lines();
  for (const std::string& line : info.lines) ctx.out() << line << '\n';
  return kExitOk;
}

const CommandRegistrar kCfgEncode{{"cfg encode", "FILE [--fw-version M.m.p] [--out PAGE]",
                                   "Builds the 2048-byte configuration page from a .cfg file "
                                   "(a hex dump, or the raw page to PAGE). A value the page cannot "
                                   "carry as written is refused with FILE:LINE: KEY: why.",
                                   CommandNeeds::Nothing, runCfgEncode}};
const CommandRegistrar kCfgDecode{{"cfg decode", "PAGE [--fw-version M.m.p]",
                                   "Prints the parameters of a configuration page file "
                                   "(its first 2048 bytes).",
                                   CommandNeeds::Nothing, runCfgDecode}};

}  // namespace
}  // namespace cli
