// Configuration files: advancing the serial number in a .cfg, and which
// .cfg files a chip model's list shows.
#include <ostream>

#include "args.h"
#include "bridge/cfg_choice.h"
#include "bridge/console_output.h"
#include "bridge/serial_increment.h"
#include "bridge/serial_number.h"
#include "command.h"

namespace cli {
namespace {

// A device receives at most 31 serial characters when the page is encoded
// without a firmware version.
constexpr size_t kDeviceSerialChars = 31;

// Takes the sign off, parses the rest as an unsigned magnitude and puts the sign back. "-5"
// becomes magnitude 5, then -5. `increment` is written only on success.
bool parseIncrement(const std::string& text, int32_t* increment, std::string* error) {
  const bool negative = !text.empty() && text[0] == '-';
  uint64_t magnitude = 0;
  // The limits differ because int32_t reaches one further below zero: -2147483648 is accepted,
  // 2147483648 is not. Negating in int64_t matters for that lowest value, whose magnitude
  // 0x80000000 does not fit a positive int32_t.
  if (!parseNumber(negative ? text.substr(1) : text, negative ? 0x80000000u : 0x7FFFFFFFu,
                   "increment", &magnitude, error))
    return false;
  *increment = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                        : static_cast<int32_t>(magnitude);
  return true;
}

// ConversionFailed and DrawFailed carry their own explanation in result.error; the other failures
// are worded here from the file name.
std::string describeFailure(const SerialAdvance& result, const std::string& file) {
  switch (result.failure) {
    case SerialAdvanceFailure::ReadFailed:
      return "cannot read " + file;
    case SerialAdvanceFailure::NoStringValue:
      return file + ": SERIAL has no value in double quotes";
    case SerialAdvanceFailure::ConversionFailed:
      return file + ": " + result.error + " (file left unchanged)";
    case SerialAdvanceFailure::StoreFailed:
      return file + ": the new serial number cannot be stored";
    case SerialAdvanceFailure::WriteFailed:
      return "cannot write " + file;
    case SerialAdvanceFailure::DrawFailed:
      return file + ": " + result.error;
    // Not a failure: it falls through to the empty text. runSerialNext calls this function only
    // when the failure is something else.
    case SerialAdvanceFailure::None:
      break;
  }
  return {};
}

int runSerialNext(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {"--increment"}, {}, &args, &error)) return ctx.usage(error);
  if (args.positional.size() != 1) return ctx.usage("cfg serial-next takes one FILE");
  int32_t increment = 1;
  if (args.has("--increment") && !parseIncrement(args.option("--increment"), &increment, &error))
    return ctx.usage(error);
  const std::string& file = args.positional[0];
  GeneralParser parser;
  SerialAdvance result;
  {
    // The inner block ends the capture's lifetime before the result or the failure line is
    // written, so those lines are not swallowed along with the parser's messages.
    ConsoleCapture parserMessage;  // the failure line below says it all
    result = advanceSerialInFile(parser, file, "SERIAL", increment);
  }
  if (result.failure != SerialAdvanceFailure::None) return ctx.fail(describeFailure(result, file));
  // The first line is the value as advanced, the second what a device gets. Markers are removed
  // before the cut, so they do not use up any of the 31 characters: 35 characters left after
  // removal print as the first 31, while a shorter serial prints whole.
  ctx.out() << result.value << "\n" << serialWithoutMarkers(result.value).substr(0, kDeviceSerialChars) << "\n";
  return kExitOk;
}

int runChoose(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {"--model"}, {}, &args, &error)) return ctx.usage(error);
  if (!args.has("--model")) return ctx.usage("cfg choose needs --model ID");
  if (args.positional.empty()) return ctx.usage("cfg choose takes one or more file NAMEs");
  uint64_t model = 0;
  // The limit of 0xFFFF makes the later cast to uint16_t lossless; without it, 0x10001 would
  // silently select model 1.
  if (!parseNumber(args.option("--model"), 0xFFFF, "model id", &model, &error)) return ctx.usage(error);
  for (const std::string& name : orderCfgFiles(args.positional, cfg_choice(static_cast<uint16_t>(model))))
    ctx.out() << name << "\n";
  return kExitOk;
}

// Both commands work on files or names alone and never touch ctx.device(), hence
// CommandNeeds::Nothing.
const CommandRegistrar kSerialNext{{"cfg serial-next", "FILE [--increment N]",
                                    "Advances the SERIAL counter in FILE; prints the new value and the "
                                    "serial a device receives.",
                                    CommandNeeds::Nothing, runSerialNext}};
const CommandRegistrar kChoose{{"cfg choose", "--model ID NAME...",
                                "The configuration file names a chip model's list keeps, in its order "
                                "(0: no device).",
                                CommandNeeds::Nothing, runChoose}};

}  // namespace
}  // namespace cli
