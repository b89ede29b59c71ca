// `identify`: what a bridge is and what it runs.
#include <cstdio>
#include <ostream>

#include "args.h"
#include "bridge/spti_periph.h"
#include "bridge/spti_usb.h"
#include "command.h"
#include "hex_dump.h"
#include "json_text.h"
#include "status_text.h"

namespace cli {
namespace {

// Collected in full by runIdentify before printText or printJson sees it. The "UNKNOWN" link speed
// is a default that can reach the output, because a failed speed read is tolerated; a failed IC id
// read ends the command, so its default is not printed on that path.
struct Identity {
  ICSeries model;
  std::string deviceName, fwVersion, fwDate, bootMode, linkSpeed = "UNKNOWN";
  uint32_t trackId = 0;
  uint32_t icId = 0xFFFFFFFF;
};

// A model id of 0 means the chip was not recognised, and the whole model line then reads "unknown"
// instead of showing empty names and zeros.
void printText(std::ostream& out, const Identity& id) {
  const ICSeries& m = id.model;
  out << "model:        "
      << (m.model_id() ? m.model_name() + " (" + m.interface_name() + "), model " +
                             std::to_string(m.model_id()) + ", series " + std::to_string(m.series())
                       : std::string("unknown"))
      << "\n"
      << "product:      " << id.deviceName << "\n"
      << "firmware:     " << id.fwVersion << " (" << id.fwDate << ")\n"
      << "boot mode:    " << id.bootMode << "\n"
      << "link speed:   " << id.linkSpeed << "\n"
      << "track id:     " << hex32(id.trackId) << "\n"
      << "ic id:        " << hex32(id.icId) << "\n";
}

// Unlike the text form, an unrecognised chip is not replaced by a word: its fields are passed on
// as the model object gives them. Track id and IC id are numbers here and hex in the text form.
void printJson(std::ostream& out, const Identity& id) {
  JsonObject o;
  // Widening to int64_t keeps 32-bit ids positive: an id of 0xFFFFFFFF is passed on as 4294967295,
  // not -1.
  o.add("model_id", int64_t{id.model.model_id()})
      .add("model_name", id.model.model_name())
      .add("interface_name", id.model.interface_name())
      .add("series", int64_t{id.model.series()})
      .add("device_name", id.deviceName)
      .add("fw_version", id.fwVersion)
      .add("fw_build_date", id.fwDate)
      .add("boot_mode", id.bootMode)
      .add("link_speed", id.linkSpeed)
      .add("track_id", int64_t{id.trackId})
      .add("ic_uuid", int64_t{id.icId});
  out << o.text() << "\n";
}

int runIdentify(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {}, {"--json"}, &args, &error)) return ctx.usage(error);
  if (!args.positional.empty()) return ctx.usage("identify takes no arguments");
  dHandle& device = ctx.device();
  SptiUsb usb;
  Identity id;
  usb.check_icseries(device, &id.model);  // an unknown chip stays empty
  int32_t status = usb.get_device_str(device, &id.deviceName);
  if (status != 0) return ctx.fail("cannot read the product string: " + describeStatus(status));
  status = usb.get_fwver_str(device, &id.fwVersion, &id.fwDate);
  if (status != 0) return ctx.fail("cannot read the firmware version: " + describeStatus(status));
  // No status is examined here, so trouble reading the boot mode does not stop the command.
  usb.get_boot_str(device, &id.bootMode);
  (void)usb.get_lnkspeed_str(device, &id.linkSpeed);  // stays "UNKNOWN" when unreadable
  // This step can change the device: a bridge without a track id is given one, so `identify` is
  // not purely a read. It comes after the product string and firmware version, so a bridge that
  // fails either of those is not written to.
  status = usb.write_trackID_autogen(device, &id.trackId);
  if (status != 0) return ctx.fail("cannot read or set the track id: " + describeStatus(status));
  SptiPeriph periph;
  status = periph.efuse_read_ic_uuid(device, &id.icId);
  if (status != 0) return ctx.fail("cannot read the IC id: " + describeStatus(status));
  // Printing waits until every required read has succeeded, so a failure leaves no partial text or
  // cut-off JSON on the output.
  if (args.has("--json"))
    printJson(ctx.out(), id);
  else
    printText(ctx.out(), id);
  return kExitOk;
}

const CommandRegistrar kIdentify{{"identify", "[--json]",
                                  "Shows the bridge's chip model and interface, product string, "
                                  "firmware version and date, boot mode, link speed, track id "
                                  "(created when it has none) and IC id.",
                                  CommandNeeds::Device, runIdentify}};

}  // namespace
}  // namespace cli
