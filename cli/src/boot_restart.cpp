/*
 * Switches a bridge's boot mode across a restart, during which its device path may change. The
 * track id, ensured first, is what identifies the bridge on its return; the context then gets the
 * new path and the reopened handle. A failed step ends the command at once, so later steps can
 * rely on earlier ones.
 */
#include "boot_restart.h"

#include <ostream>

#include "announcements.h"
#include "bridge/boot_mode.h"
#include "bridge/spti_usb.h"
#include "bridge/sptiupdate_p.h"

namespace cli {

int restartIntoMode(CliContext& ctx, const BootRequest& request) {
  dHandle& device = ctx.device();
  SptiUsb usb;
  uint32_t trackId = 0;
  if (usb.write_trackID_autogen(device, &trackId) != 0)
    return ctx.fail("cannot read or set the track id, so the bridge could not be found again");
  SptiUpdate_p update;
  if (update.fw_write_unlock(device) != 0) return ctx.fail("Fw unlock failed.");
  if (update.change_boot_to(device, request.target, request.image) != 0)
    return ctx.fail("Write change boot info failed.");
  // Listening before the restart, so that the bridge's return is not missed.
  Announcements announcements;
  (void)update.fw_restart(device, request.forceUsb2 ? 1 : 0, 0);  // the bridge leaves without answering

  const std::string oldPath = ctx.devicePath();
  std::string newPath;
  if (!waitForBridgeArrival(announcements, trackId, int64_t(request.timeoutSeconds) * 1000, &newPath))
    return ctx.fail("Device " + oldPath + " connect timeout.");
  ctx.setDevice(newPath);
  if (device.open(newPath.c_str()) != 0) return ctx.fail("cannot open the bridge after its restart");
  // The result of get_boot is not checked; a mode left at BOOT_UNKNOWN fails the comparison below
  // for a real target.
  int32_t mode = BOOT_UNKNOWN;
  update.get_boot(device, &mode);
  if (mode != request.target)
    return ctx.fail(std::string("Not target boot mode. (came back in ") + bootModeName(mode) + ")");
  // The earlier unlock was made before the restart, so it is repeated on the reopened device.
  if (update.fw_write_unlock(device) != 0) return ctx.fail("Write unlock fail.");
  ctx.out() << newPath << ": " << bootModeName(mode) << "\n";
  return kExitOk;
}

}  // namespace cli
