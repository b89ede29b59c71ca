// `boot --to rom|flash|golden`: selects what the bridge boots, restarts it
// and waits for it to come back on the bench.
#include <ostream>

#include "args.h"
#include "bridge/boot_mode.h"
#include "bridge/bridge_return.h"
#include "bridge/spti_usb.h"
#include "bridge/sptiupdate_p.h"
#include "command.h"
#include "bridge/image_fit.h"

namespace cli {
namespace {

constexpr uint64_t kDefaultTimeoutSeconds = 30;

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
  if (target != BOOT_ROM && image.empty())
    return ctx.usage("boot --to " + args.option("--to") + " needs --image FILE");
  if (target == BOOT_ROM && !image.empty()) return ctx.usage("boot --to rom takes no --image");
  uint64_t timeout = kDefaultTimeoutSeconds;
  if (args.has("--timeout") &&
      !parseNumber(args.option("--timeout"), 3600, "--timeout", &timeout, &error))
    return ctx.usage(error);

  dHandle& device = ctx.device();
  if (target != BOOT_ROM) {
    int32_t imageTarget = 0;
    if (!checkImageFitsBridge(device, image, &imageTarget, &error)) return ctx.fail(error);
  }
  SptiUsb usb;
  uint32_t trackId = 0;
  if (usb.write_trackID_autogen(device, &trackId) != 0)
    return ctx.fail("cannot read or set the track id, so the bridge could not be found again");
  SptiUpdate_p update;
  if (update.fw_write_unlock(device) != 0) return ctx.fail("Fw unlock failed.");
  if (update.change_boot_to(device, target, image) != 0) return ctx.fail("Write change boot info failed.");
  const uint8_t forceUsb2 = args.has("--force-usb2") ? 1 : 0;
  (void)update.fw_restart(device, forceUsb2, 0);  // the bridge leaves without answering

  const std::string oldPath = ctx.devicePath();
  std::string newPath;
  if (wait_for_bridge(trackId, static_cast<uint32_t>(timeout * 1000), &newPath) != 0)
    return ctx.fail("Device " + oldPath + " connect timeout.");
  ctx.setDevice(newPath);
  if (device.open(newPath.c_str()) != 0) return ctx.fail("cannot open the bridge after its restart");
  int32_t mode = BOOT_UNKNOWN;
  update.get_boot(device, &mode);
  if (mode != target)
    return ctx.fail(std::string("Not target boot mode. (came back in ") + bootModeName(mode) + ")");
  if (update.fw_write_unlock(device) != 0) return ctx.fail("Write unlock fail.");
  ctx.out() << newPath << ": " << bootModeName(mode) << "\n";
  return kExitOk;
}

const CommandRegistrar kBoot{{"boot", "--to rom|flash|golden [--image FILE] [--force-usb2] [--timeout SECONDS]",
                              "Selects what the bridge boots (the block of FILE for flash and "
                              "golden), restarts it, waits for it to come back on the bench "
                              "(default 30 s) and reports its new mode.",
                              CommandNeeds::Device, runBoot}};

}  // namespace
}  // namespace cli
