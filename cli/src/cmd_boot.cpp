// `boot --to rom|flash|golden`: selects what the bridge boots, restarts it
// and waits for its arrival announcement.
#include <ostream>

#include "args.h"
#include "bridge/boot_mode.h"
#include "boot_restart.h"
#include "command.h"
#include "bridge/image_fit.h"

namespace cli {
namespace {

constexpr uint64_t kDefaultTimeoutSeconds = 30;

// Matches are exact and case-sensitive; for other text `target` keeps its old value, and the
// caller turns the false result into a usage error.
bool parseTarget(const std::string& text, int32_t* target) {
  if (text == "rom") *target = BOOT_ROM;
  else if (text == "flash") *target = BOOT_FLASH;
  else if (text == "golden") *target = BOOT_GOLDEN;
  else return false;
  return true;
}

int runBoot(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {"--to", "--image", "--timeout"}, {"--force-usb2"}, &args, &error))
    return ctx.usage(error);
  if (!args.positional.empty()) return ctx.usage("boot takes no positional arguments");
  int32_t target = 0;
  if (!parseTarget(args.option("--to"), &target)) return ctx.usage("boot needs --to rom|flash|golden");
  const std::string image = args.option("--image");
  // Flash and golden boot the block of a given image, so the file name is required for them; a ROM
  // boot uses no image, and naming one is refused instead of ignored.
  if (target != BOOT_ROM && image.empty())
    return ctx.usage("boot --to " + args.option("--to") + " needs --image FILE");
  if (target == BOOT_ROM && !image.empty()) return ctx.usage("boot --to rom takes no --image");
  uint64_t timeout = kDefaultTimeoutSeconds;
  // The default of 30 stays in place unless the option is given; 3600 is the limit handed to the
  // parser.
  if (args.has("--timeout") &&
      !parseNumber(args.option("--timeout"), 3600, "--timeout", &timeout, &error))
    return ctx.usage(error);

  dHandle& device = ctx.device();
  if (target != BOOT_ROM) {
    int32_t imageTarget = 0;
    // This check comes before the restart request, so an image that does not fit ends the command
    // while the bridge is still running as before.
    if (!checkImageFitsBridge(device, image, &imageTarget, &error)) return ctx.fail(error);
  }
  BootRequest request;
  request.target = target;
  request.image = image;
  request.forceUsb2 = args.has("--force-usb2");
  request.timeoutSeconds = timeout;
  // The exit status of the whole command is that of the restart, including the wait and the mode
  // check.
  return restartIntoMode(ctx, request);
}

const CommandRegistrar kBoot{{"boot", "--to rom|flash|golden [--image FILE] [--force-usb2] [--timeout SECONDS]",
                              "Selects what the bridge boots (the block of FILE for flash and "
                              "golden), restarts it, waits for its arrival announcement "
                              "(default 30 s) and reports its new mode.",
                              CommandNeeds::Device, runBoot}};

}  // namespace
}  // namespace cli
