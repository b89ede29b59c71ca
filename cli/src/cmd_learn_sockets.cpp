// `station learn-sockets`: labels the fixture's sockets in the order the
// operator plugs bridges into them, writing the station's sockets setting
// after each one so that nothing learnt is lost.
#include <algorithm>
#include <ostream>

#include "announcements.h"
#include "args.h"
#include "command.h"
#include "station/station_paths.h"
#include "station/station_settings.h"

namespace cli {
namespace {

struct LearnPlan {
  std::string prefix;
  uint64_t next = 1;
  uint64_t count = 0;  // 0: until the time-out
  bool relabel = false;
};

// What one arrival does to the labels. Returns false (with *error) when
// learning must stop: the label it would give belongs to another port.
bool learnArrival(CliContext& ctx, const Dlist::DEVICE_INF& dev, LearnPlan& plan, station::SocketLabels& labels,
                  std::vector<std::string>& seen, const std::string& file, uint64_t* learnt, std::string* error) {
  const std::string port = dev.userDataString(Dlist::KEY_USB_PORT);
  const std::string path = dev.userDataString(Dlist::KEY_DEVICE_PATH);
  // Not a bridge of the family, or its CD-ROM after its disk: nothing new.
  if (port.empty() || std::count(seen.begin(), seen.end(), port) > 0) return true;
  seen.push_back(port);
  const std::string old = station::labelOfPort(labels, port);
  if (!old.empty() && !plan.relabel) {
    ctx.err() << "batchline-cli: port " << port << " (" << path << ") is socket " << old
              << " already; not relabelled (--relabel labels it again)\n";
    return true;
  }
  const std::string label = plan.prefix + std::to_string(plan.next);
  const std::string holder = station::portOfLabel(labels, label);
  if (!holder.empty() && holder != port) {
    *error = "label " + label + " is port " + holder + "'s already; port " + port + " (" + path +
             ") was not labelled (a label names one socket)";
    return false;
  }
  station::SocketLabels updated;
  for (const station::SocketLabel& socket : labels)
    if (socket.port != port) updated.push_back(socket);
  updated.push_back({port, label});
  if (!station::writeSocketLabels(file, updated, error)) return false;
  labels = updated;
  ++plan.next;
  ++*learnt;
  ctx.out() << "socket " << label << "\t" << port << "\t" << path << "\t"
            << dev.userDataString(Dlist::KEY_LINUX_NAMES) << std::endl;
  return true;
}

int runLearnSockets(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {"--first", "--prefix", "--count", "--timeout"}, {"--relabel", "--clear"}, &args,
                 &error))
    return ctx.usage(error);
  if (!args.positional.empty()) return ctx.usage("station learn-sockets takes no positional arguments");
  LearnPlan plan;
  uint64_t timeout = 0;
  plan.prefix = args.option("--prefix");
  plan.relabel = args.has("--relabel");
  if (args.has("--first") && !parseNumber(args.option("--first"), 999999, "--first", &plan.next, &error))
    return ctx.usage(error);
  if (args.has("--count") && !parseNumber(args.option("--count"), 1000, "--count", &plan.count, &error))
    return ctx.usage(error);
  if (args.has("--timeout") && !parseNumber(args.option("--timeout"), 86400, "--timeout", &timeout, &error))
    return ctx.usage(error);
  if (plan.count == 0 && timeout == 0) return ctx.usage("station learn-sockets needs --count N or --timeout S");
  if (!station::validSocketLabel(plan.prefix + std::to_string(plan.next)))
    return ctx.usage("--prefix " + plan.prefix + ": labels must be 1 to 16 letters, digits, '-', '_' and '.'");

  const std::string file = station::StationPaths{ctx.options().stationRoot}.settingsFile();
  station::StationSettings settings;
  if (!station::readStationSettings(file, &settings, &error)) return ctx.fail(error);
  if (args.has("--clear")) settings.sockets.clear();

  // No search first: arrivals are queued to this thread from the moment
  // announcements start and are taken only by the wait below, so even a
  // bridge plugged in at once is not missed.
  Announcements announcements(3);
  ctx.err() << "plug the bridges into their sockets one after another, socket " << plan.prefix << plan.next
            << " first\n";
  ctx.err().flush();
  std::vector<std::string> seen;
  uint64_t learnt = 0;
  bool stopped = false;
  announcements.waitFor(
      [&](const Dlist::DEVICE_INF& dev, bool arrival) {
        if (!arrival) return false;
        stopped = !learnArrival(ctx, dev, plan, settings.sockets, seen, file, &learnt, &error);
        return stopped || (plan.count != 0 && learnt >= plan.count);
      },
      timeout != 0 ? int64_t(timeout) * 1000 : -1);
  if (stopped) return ctx.fail(error);
  if (plan.count != 0 && learnt < plan.count)
    return ctx.fail("learn-sockets: " + std::to_string(learnt) + " of " + std::to_string(plan.count) +
                    " sockets labelled before the time-out");
  return kExitOk;
}

const CommandRegistrar kLearnSockets{
    {"station learn-sockets", "[--first N] [--prefix TEXT] [--relabel] [--clear] [--count N] [--timeout S]",
     "Learns the fixture's socket labels (as root on a station): waits for bridges to arrive and gives "
     "the USB port of each the next label, in the order they are plugged in: PREFIX then N, N+1, ... "
     "(default: no prefix, from 1), writing the sockets line of /etc/batchline/station.conf after each "
     "one. Prints one line per socket: \"socket LABEL\", port path, device path and Linux names, "
     "tab-separated. Bridges plugged in before it started are not labelled; a port that has a label "
     "keeps it (a line on stderr says so) unless --relabel is given; a label that another port has "
     "stops learning with an error. --clear forgets every label first. Stops after N labels or S "
     "seconds; fails when N were asked for and fewer came. The window, list, query and run then name "
     "each bridge by its socket, and --device takes the label.",
     CommandNeeds::Host, runLearnSockets}};

}  // namespace
}  // namespace cli
