// `flash-image FILE`: writes a whole firmware image into the bridge's flash.
#include <ostream>

#include "args.h"
#include "boot_restart.h"
#include "bridge/fw_version_text.h"
#include "bridge/spti_usb.h"
#include "bridge/sptiupdate.h"
#include "bridge/sptiupdate_p.h"
#include "command.h"
#include "bridge/image_fit.h"
#include "progress_line.h"

namespace cli {
namespace {

// The order is arguments, image checks, unlock, write, then the optional restart. Each step
// returns on failure, so an image that fails a check never reaches the unlock, and a failed write
// is never followed by a restart.
int runFlashImage(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {"--timeout"}, {"--boot", "--rewrite-all"}, &args, &error)) return ctx.usage(error);
  if (args.positional.size() != 1) return ctx.usage("flash-image takes one FILE");
  uint64_t timeout = 30;
  // Without --boot there is no wait to limit, so the option is refused instead of being silently
  // ignored.
  if (args.has("--timeout") && !args.has("--boot")) return ctx.usage("--timeout goes with --boot");
  if (args.has("--timeout") && !parseNumber(args.option("--timeout"), 3600, "--timeout", &timeout, &error))
    return ctx.usage(error);
  const std::string& image = args.positional[0];
  dHandle& device = ctx.device();

  // Filled in from the image by the check below, then used twice: for the mode named in the
  // closing message and as the boot target. The user therefore never names the mode here, unlike
  // in `boot`.
  int32_t target = 0;
  if (!checkImageFitsBridge(device, image, &target, &error)) return ctx.fail(error);
  if (!checkImageFitsFlash(device, image, &error)) return ctx.fail(error);
  SptiUsb usb;
  if (usb.fw_write_unlock(device) != 0) return ctx.fail("Fw unlock failed.");

  SptiUpdate update;
  update.set_rewrite_all(args.has("--rewrite-all"));
  int32_t status = 0;
  {
    // The block ends the progress line's lifetime before the error or the "wrote" line is printed.
    // The callback holds `progress` by reference, so it must not be used after write_fw_image
    // returns.
    ProgressLine progress(ctx.out(), "writing " + image);
    status = update.write_fw_image(
        device, image, [&](uint64_t done, uint64_t total) { progress(done, total); }, &error);
  }
  if (status != 0) return ctx.fail(error);
  // The version only decorates the message. The lookup's result is ignored, so failing to read it
  // does not turn a finished write into an error.
  FwVersionRecord version;
  (void)SptiUpdate_p::get_fw_ver_from_bin(image, &version);
  ctx.out() << "wrote " << image << " (" << bootModeName(target) << " image, version "
            << fwVersionText(version) << ")\n";
  if (!args.has("--boot")) return kExitOk;
  // forceUsb2 keeps its default of false, since this command has no option for it.
  BootRequest request;
  request.target = target;
  request.image = image;
  request.timeoutSeconds = timeout;
  return restartIntoMode(ctx, request);
}

const CommandRegistrar kFlashImage{{"flash-image", "FILE [--boot [--timeout SECONDS]] [--rewrite-all]",
                                    "Writes a firmware image into the flash (checked first: "
                                    "signature, CRC, regions, chip, flash size when the flash part is known), from its end to its start, "
                                    "keeping the configuration page. Each piece's flash range is read first and a piece the flash "
                                    "already holds is not written (progress still counts it); --rewrite-all "
                                    "writes and verifies every piece. With --boot the bridge then boots the "
                                    "image's mode, restarts and is waited for through its arrival "
                                    "announcement (default 30 s), as `boot` does.",
                                    CommandNeeds::Device, runFlashImage}};

}  // namespace
}  // namespace cli
