// `watch`: prints every arrival and removal as the hot-plug object
// announces it.
#include <ostream>

#include "announcements.h"
#include "args.h"
#include "command.h"
#include "hex_dump.h"

namespace cli {
namespace {

// Prints hot-plug announcements until enough have come or the time is up. The callback handed to
// waitFor both prints and counts, and its return value ends the wait. A count of 0 means that no
// count applies. Classes are single bits here, so 4 prints as "volume", while 0 or a combination
// such as 3 prints as "-".
const char* className(uint32_t bit) {
  switch (bit) {
    case 1: return "disk";
    case 2: return "cdrom";
    case 4: return "volume";
    default: return "-";
  }
}

// Keeps each text column filled, so two tabs never stand next to each other in a line.
std::string orDash(const std::string& text) { return text.empty() ? "-" : text; }

int runWatch(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {"--count", "--timeout"}, {"--volumes"}, &args, &error)) return ctx.usage(error);
  if (!args.positional.empty()) return ctx.usage("watch takes no positional arguments");
  uint64_t count = 0, timeout = 0;
  if (args.has("--count") && !parseNumber(args.option("--count"), 1000000, "--count", &count, &error))
    return ctx.usage(error);
  if (args.has("--timeout") && !parseNumber(args.option("--timeout"), 86400, "--timeout", &timeout, &error))
    return ctx.usage(error);
  // At least one limit is demanded, since without either the wait would have no end.
  if (!args.has("--count") && !args.has("--timeout")) return ctx.usage("watch needs --count N or --timeout S");

  // The mask adds up the bits of className: 3 is disk and CD-ROM (1 + 2), 7 adds volume (4).
  Announcements announcements(args.has("--volumes") ? 7 : 3);
  announcements.searchNow();
  uint64_t seen = 0;
  // The time-out is turned into milliseconds, so 5 becomes 5000; -1 stands for no limit.
  announcements.waitFor(
      [&](const Dlist::DEVICE_INF& dev, bool arrival) {
        // A removal of a listed device carries the listed facts (no class).
        uint32_t bit = 0;
        dev.userData(Dlist::KEY_NOTIFY_CLASS, bit);
        // std::endl flushes each line, so a reader on a pipe sees an announcement when it happens.
        ctx.out() << (arrival ? "arrival" : "removal") << "\t" << className(bit) << "\t"
                  << orDash(dev.userDataString(Dlist::KEY_DEVICE_PATH)) << "\t"
                  << orDash(dev.userDataString(Dlist::KEY_INTERFACE_PATH)) << "\t"
                  << hex32(dev.userDataNumber(Dlist::KEY_IC_UUID, Dlist::kNoIcUuid)) << "\t"
                  << hex32(dev.userDataNumber(Dlist::KEY_TRACK_ID)) << std::endl;
        // With --count 2 the first call makes seen 1 and goes on, the second makes it 2 and stops.
        // Without a count seen stays 0.
        return count != 0 && ++seen >= count;
      },
      args.has("--timeout") ? int64_t(timeout) * 1000 : -1);
  // Running out of time is a failure only when a count was asked for.
  if (count != 0 && seen < count)
    return ctx.fail("watch: " + std::to_string(seen) + " of " + std::to_string(count) +
                    " announcements before the time-out");
  return kExitOk;
}

const CommandRegistrar kWatch{
    {"watch", "[--count N] [--timeout S] [--volumes]",
     "Prints each arrival and removal of a disk or CD-ROM (and with --volumes of a volume) as "
     "it is announced, one tab-separated line each: arrival|removal, class "
     "(disk, cdrom, volume; \"-\" for a removal of a listed bridge, which carries the listed "
     "facts), device path, interface path, IC id, track id (\"-\" for an empty text). Stops "
     "after N announcements or S seconds; fails when N were asked for and fewer came.",
     CommandNeeds::Host, runWatch}};

}  // namespace
}  // namespace cli
