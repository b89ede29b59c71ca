// Opal drives behind a bridge: status, MBR shadow clean and MBR image write.
#include <ostream>

#include "args.h"
#include "bridge/scsi_transport.h"
#include "command.h"
#include "opal/mbr_image_write.h"
#include "opal/opal_method_status.h"
#include "opal/opal_sed.h"
#include "opal/opal_sed_p.h"
#include "progress_line.h"
#include "status_text.h"

namespace cli {
namespace {

// Opal operations return TCG method statuses as well as transport ones, in
// one number space: a TCG text only for a status the drive sent as one
// (`methodStatus`, what the library recorded for the failing call).
std::string describeOpalStatus(int32_t status, int32_t methodStatus) {
  if (status == 0 || status != methodStatus) return describeStatus(status);
  return "TCG method status " + std::to_string(status) + " (" + opalStatusText(status) + ")";
}

int takeNoArguments(CliContext& ctx, const char* name) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {}, {}, &args, &error)) return ctx.usage(error);
  if (!args.positional.empty()) return ctx.usage(std::string(name) + " takes no arguments");
  return kExitOk;
}

const char* yesNo(bool value) { return value ? "yes" : "no"; }

// After the drive facts could not be read: only a bridge that still answers
// INQUIRY has a drive without Opal behind it; one that no longer answers has
// a transport fault. 0, or the failure exit with `what` and its status.
int failUnlessBridgeAnswers(CliContext& ctx, const std::string& what) {
  uint8_t inquiry[36] = {};
  const int32_t probe = InquiryProperty(ctx.device(), inquiry, 10);
  if (probe == 0) return kExitOk;
  return ctx.fail(what + ": the bridge does not answer: " + describeStatus(probe));
}

int runOpalStatus(CliContext& ctx) {
  if (const int usage = takeNoArguments(ctx, "opal status")) return usage;
  OpalSed opal;
  bool enabled = false;
  bool msidOk = false;
  const int32_t status = opal.mbr_isEnabled(ctx.device(), &enabled, &msidOk);
  // Discovery or identify failed (1): no Opal, if the bridge still answers.
  const bool supported = status != 1;
  if (!supported) {
    if (const int failed = failUnlessBridgeAnswers(ctx, "cannot read the Opal drive facts"))
      return failed;
  }
  if (status != 0 && supported)
    return ctx.fail("cannot read the Opal drive facts: " +
                    describeOpalStatus(status, opal.d_func().last_method_status()));
  ctx.out() << "Opal supported: " << yesNo(supported) << "\n"
            << "MBR shadow enabled: " << yesNo(enabled) << "\n"
            << "MSID authenticates: " << yesNo(msidOk) << "\n";
  return kExitOk;
}

int runOpalCleanMbr(CliContext& ctx) {
  if (const int usage = takeNoArguments(ctx, "opal clean-mbr")) return usage;
  OpalSed opal;
  bool changed = false;
  const int32_t status = clean_mbr_if_enabled(opal, ctx.device(), &changed);
  if (status != 0)
    return ctx.fail("clean-mbr failed: " + describeOpalStatus(status, opal.d_func().last_method_status()));
  if (!changed) {
    if (const int failed = failUnlessBridgeAnswers(ctx, "clean-mbr failed")) return failed;
  }
  ctx.out() << (changed ? "MBR shadow cleaned: the drive is back in its delivered state\n"
                        : "Nothing to clean: no Opal drive, neither MBR shadowing on nor taken "
                          "over, or the MSID no longer authenticates\n");
  return kExitOk;
}

int runOpalWriteMbr(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {}, {}, &args, &error)) return ctx.usage(error);
  if (args.positional.size() != 1) return ctx.usage("opal write-mbr takes FILE");
  const std::string& path = args.positional[0];
  int32_t status = 0;
  int32_t methodStatus = 0;
  {
    ProgressLine progress(ctx.out(), "MBR write");
    status = write_mbr_image(
        ctx.device(), path, [&](uint64_t written, uint64_t total) { progress(written, total); },
        &error, &methodStatus);
  }
  if (status != 0) {
    std::string text = "write-mbr failed: " + error + " (" + describeOpalStatus(status, methodStatus) + ")";
    if (error.find("an MBR clean puts it back") != std::string::npos)
      text += "; run `batchline-cli --device " + ctx.devicePath() + " opal clean-mbr`";
    return ctx.fail(text);
  }
  ctx.out() << "MBR image " << path << " written\n";
  return kExitOk;
}

const CommandRegistrar kOpalStatus{{"opal status", "",
                                    "Tells whether the drive speaks Opal, whether MBR shadowing "
                                    "is on and whether the MSID still authenticates.",
                                    CommandNeeds::Device, runOpalStatus}};
const CommandRegistrar kOpalCleanMbr{{"opal clean-mbr", "",
                                      "Puts an Opal drive with MBR shadowing on, or one an MBR "
                                      "write left taken over, back into its delivered state with "
                                      "its MSID.",
                                      CommandNeeds::Device, runOpalCleanMbr}};
const CommandRegistrar kOpalWriteMbr{{"opal write-mbr", "FILE",
                                      "Writes FILE (below 4 GiB) into the Opal drive's shadow MBR: "
                                      "clean, hardware DMA off, drive checked (Opal, shadow MBR, "
                                      "MSID), ownership with the MSID, chunks, done, state read "
                                      "back. A failure says where the drive was left.",
                                      CommandNeeds::Device, runOpalWriteMbr}};

}  // namespace
}  // namespace cli
