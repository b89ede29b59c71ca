// Restarting a bridge into a boot mode and finding it again through its
// arrival announcement; shared by `boot` and `flash-image --boot`.
#pragma once

#include <cstdint>
#include <string>

#include "command.h"

namespace cli {

struct BootRequest {
  int32_t target = 0;     // BOOT_ROM, BOOT_FLASH or BOOT_GOLDEN
  std::string image;      // the image whose block is booted (flash, golden)
  bool forceUsb2 = false;
  uint64_t timeoutSeconds = 30;
};

// Selects the target, restarts the bridge (ctx.device(), open), waits for
// it to be announced again, reopens it there and checks its mode. Prints
// "<new path>: <mode>" and returns an exit status.
int restartIntoMode(CliContext& ctx, const BootRequest& request);

}  // namespace cli
