// `efuse ic-id` and `efuse write-uuid`.
#include <cstdio>
#include <ostream>

#include "args.h"
#include "bridge/spti_periph.h"
#include "command.h"
#include "hex_dump.h"
#include "status_text.h"

namespace cli {
namespace {

int runIcId(CliContext& ctx) {
  if (!ctx.args().empty()) return ctx.usage("efuse ic-id takes no arguments");
  SptiPeriph periph;
  uint32_t id = 0;
  // `id` is printed only after a zero status, so its initial 0 is never shown as if it had been
  // read from the chip.
  const int32_t status = periph.efuse_read_ic_uuid(ctx.device(), &id);
  if (status != 0) return ctx.fail("cannot read the IC id: " + describeStatus(status));
  ctx.out() << hex32(id) << "\n";
  return kExitOk;
}

// Programming is permanent, so stray arguments are refused before anything is sent to the device.
int runWriteUuid(CliContext& ctx) {
  if (!ctx.args().empty()) return ctx.usage("efuse write-uuid takes no arguments");
  SptiPeriph periph;
  std::string uuid;
  const int32_t status = periph.efuse_write_user_uuid(ctx.device(), &uuid);
  // The two named codes are tested ahead of the general nonzero check, which would otherwise
  // report them through describeStatus and lose their specific messages.
  if (status == kEfuseAlreadyProgrammed)
    return ctx.fail("the eFuse user UUID area is already programmed");
  if (status == kEfuseRandomSourceFailed)
    return ctx.fail("cannot generate a UUID: the system's random source failed; nothing was written");
  if (status != 0) return ctx.fail("eFuse UUID write failed: " + describeStatus(status));
  // The printed UUID is the one efuse_write_user_uuid handed back, and it appears only when the
  // status was zero.
  ctx.out() << uuid << "\n";
  return kExitOk;
}

const CommandRegistrar kIcId{{"efuse ic-id", "", "Prints the chip's 32-bit IC identifier.",
                              CommandNeeds::Device, runIcId}};
const CommandRegistrar kWriteUuid{{"efuse write-uuid", "",
                                   "Programs a random version-4 UUID into the eFuse user area "
                                   "(once per chip: eFuse bits cannot be set again) and prints it.",
                                   CommandNeeds::Device, runWriteUuid}};

}  // namespace
}  // namespace cli
