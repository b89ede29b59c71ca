/*
 * Turns a seed into one reproducible run and renders it as bench JSON. drawScenario takes every
 * choice from a single random engine, with drawFault filling each bridge's fault objects, restart
 * behaviour and tally names. The resulting Scenario is then only read: benchJson writes the
 * bridges and, for large benches, the hubs, steps lists the work, and kindCounts sums up what was
 * injected. Since all draws share one engine, their order is part of what a seed means.
 */
#include "scenario.h"

#include <random>
#include <sstream>

namespace soak {
namespace {

// Requests a device sees in one run on the campaign's small image: a fault
// that skips up to this many lands anywhere in the run.
constexpr int kRequestsPerRun = 160;

// Repeating a value gives it more weight: {1, 1, 2} yields 1 in two draws out of three. The list
// must not be empty, as its size is the divisor.
template <typename T>
T pick(std::mt19937_64& r, std::initializer_list<T> values) {
  return *(values.begin() + r() % values.size());
}

// The remainder runs from 0 to 99, so 0 percent never holds and 100 always does. One number is
// drawn either way.
bool chance(std::mt19937_64& r, int percent) { return int(r() % 100) < percent; }

// The fields are appended as they are, so a non-empty text must begin with its own comma.
std::string faultJson(const std::string& kind, const std::string& fields) {
  return "{\"kind\":\"" + kind + "\"" + fields + "}";
}

// One fault of the plan on a random request (optionally only one opcode).
void drawFault(std::mt19937_64& r, BridgeFaults* b) {
  // Ranges from 0 to 159 and is drawn before the kind, even for case 8, which does not use it.
  const int skip = int(r() % kRequestsPerRun);
  const std::string where = ",\"skip\":" + std::to_string(skip);
  // Ten equally likely values; driver errors own two of them and so come up twice as often as any
  // other case.
  switch (r() % 10) {
    case 9:
      b->faults.push_back(faultJson("short_read", where + ",\"count\":" + std::to_string(pick(r, {1, 1, 2}))));
      b->kinds.push_back("short transfer");
      break;
    case 0:
    case 1: {
      const int code = pick(r, {31, 1117, 1167});
      const int count = pick(r, {1, 1, 1, 2, 3});
      b->faults.push_back(faultJson("driver_error", ",\"code\":" + std::to_string(code) + where +
                                                        ",\"count\":" + std::to_string(count)));
      b->kinds.push_back("driver error " + std::to_string(code));
      break;
    }
    case 2: {
      const int status = pick(r, {2, 2, 8});
      b->faults.push_back(faultJson("status", ",\"status\":" + std::to_string(status) + where));
      b->kinds.push_back(status == 2 ? "check condition with sense" : "busy status");
      break;
    }
    case 3:
      b->faults.push_back(faultJson("corrupt_read", where + ",\"count\":1"));
      b->kinds.push_back("read-back corruption once");
      break;
    case 4:
      b->faults.push_back(faultJson("corrupt_read", where + ",\"count\":-1"));
      b->kinds.push_back("read-back corruption persistent");
      break;
    case 5: {
      const int code = pick(r, {31, 1117});
      b->faults.push_back(faultJson("lost_completion", ",\"code\":" + std::to_string(code) + where));
      b->kinds.push_back("lost completion");
      break;
    }
    case 6:
      b->faults.push_back(faultJson("restart", ",\"code\":1117" + where));
      b->kinds.push_back("reset under a command");
      break;
    case 7:
      // The cable pulled in the middle of a step: the request fails as on
      // a removed device and the bridge is gone for good.
      b->faults.push_back(faultJson("restart", ",\"code\":1167" + where));
      b->restart = "{\"never_returns\":true}";
      b->kinds.push_back("unplugged mid-step");
      break;
    case 8: {
      // Adds no fault object: only the way the bridge returns from a restart changes. A bridge has
      // a single restart text, so a later draw replaces an earlier one, while fault objects add
      // up.
      switch (r() % 3) {
        case 0:
          b->restart = "{\"never_returns\":true}";
          b->kinds.push_back("does not come back");
          break;
        case 1:
          b->restart = std::string("{\"comes_back_as\":\"") + pick(r, {"rom", "golden"}) + "\"}";
          b->kinds.push_back("comes back in another mode");
          break;
        default:
          b->restart = "{\"new_device_number\":true}";
          b->kinds.push_back("comes back under another number");
          break;
      }
      break;
    }
  }
}

}  // namespace

// Bridge faults count once per injection, so two bridges with a busy status give 2; the conditions
// of the whole run add one each.
std::map<std::string, int> Scenario::kindCounts() const {
  std::map<std::string, int> counts;
  for (const BridgeFaults& b : faults)
    for (const std::string& kind : b.kinds) ++counts[kind];
  if (csvFull) ++counts["full disk for the CSV folder"];
  if (secondStation) ++counts["second station on the same configuration file"];
  if (cfgLocked) ++counts["configuration file locked by another process"];
  if (programmed) ++counts["flash already holding the image (a re-run)"];
  if (bridges > 8) ++counts["a station of 32 bridges behind two levels of hubs"];
  return counts;
}

// Firmware and page are always part of the run; a scenario with format and preload gives
// "fw,pg,format,preload".
std::string Scenario::steps() const {
  std::string s = "fw,pg";
  if (format) s += ",format";
  if (mbr) s += ",mbr";
  if (preload) s += ",preload";
  return s;
}

namespace {

// A hub on the root hub, and behind it hubs of eight ports holding the
// bridges named `prefix`0, `prefix`1, ...
std::string twoLevelsOfHubs(const std::string& prefix, int count) {
  // Rounds up, so 9 bridges need 2 lower hubs and 32 need 4.
  const int lower = (count + 7) / 8;
  std::ostringstream out;
  out << ",\"usb\":{\"controllers\":[{\"root_hub\":\"root\"}],\"hubs\":["
      << "{\"id\":\"root\",\"ports\":1,\"connect\":{\"1\":\"line\"}},"
      << "{\"id\":\"line\",\"ports\":" << lower << ",\"connect\":{";
  for (int h = 0; h < lower; ++h) out << (h ? "," : "") << "\"" << h + 1 << "\":\"hub-" << h << "\"";
  out << "}}";
  for (int h = 0; h < lower; ++h) {
    out << ",{\"id\":\"hub-" << h << "\",\"ports\":8,\"connect\":{";
    // Ports count from 1 but hubs and bridges from 0: bridge 13 sits on port 6 of hub-1. The
    // second condition leaves the last hub's spare ports unconnected.
    for (int p = 0; p < 8 && h * 8 + p < count; ++p)
      out << (p ? "," : "") << "\"" << p + 1 << "\":\"" << prefix << h * 8 + p << "\"";
    out << "}}";
  }
  out << "]}";
  return out.str();
}

}  // namespace

std::string Scenario::benchJson(bool withFaults, int count, const std::string& image) const {
  std::ostringstream out;
  out << "{\"bridges\":[";
  for (int i = 0; i < count; ++i) {
    const BridgeFaults none;
    // Bridges past the end of the drawn list get the empty faults, as do all of them on a bench
    // without faults.
    const BridgeFaults& f = withFaults && i < int(faults.size()) ? faults[i] : none;
    // The suffix -b keeps these names apart from those of the bench with faults. The boot mode
    // depends on seed and index alone: with seed 4, bridge 2 starts in rom because 6 divides by 3,
    // and bridges 0 and 1 start from flash.
    out << (i ? "," : "") << "{\"name\":\"soak-" << seed << "-" << i << (withFaults ? "" : "-b")
        << "\",\"model_id\":7,\"flash_size\":\"0x400000\",\"flash_jedec_id\":\"0x00C84016\""
        << ",\"boot_mode\":\"" << ((seed + i) % 3 == 0 ? "rom" : "flash") << "\",\"seed\":" << seed * 8 + i;
    if (!f.faults.empty()) {
      out << ",\"faults\":[";
      for (size_t k = 0; k < f.faults.size(); ++k) out << (k ? "," : "") << f.faults[k];
      out << "]";
    }
    if (!f.restart.empty()) out << ",\"restart\":" << f.restart;
    if (!image.empty()) out << ",\"images\":[\"" << image << "\"]";
    if (opal) out << ",\"opal\":" << (f.opalRefuses ? "{\"owner_password\":\"not ours\"}" : "{}");
    out << "}";
  }
  out << "]";
  const std::string prefix = "soak-" + std::to_string(seed) + "-";
  if (count > 8) out << twoLevelsOfHubs(prefix, count);
  out << "}\n";
  return out.str();
}

// The multiplier is odd, so different seeds give the engine different starting values. A draw
// added or moved in here changes what existing seeds stand for from that point on.
Scenario drawScenario(uint64_t seed) {
  std::mt19937_64 r(seed * 0x9E3779B97F4A7C15ull + 1);
  Scenario s;
  s.seed = seed;
  s.bridges = 1 + int(r() % 4);
  s.parallel = chance(r, 60);
  s.format = chance(r, 50);
  s.preload = chance(r, 40);
  s.mbr = chance(r, 25);
  // With mbr set the second draw is skipped, so the numbers that follow shift with this result but
  // stay fixed for a given seed.
  s.opal = s.mbr || chance(r, 20);
  s.csvFull = chance(r, 8);
  s.secondStation = chance(r, 20);
  s.cfgLocked = chance(r, 5);
  for (int i = 0; i < s.bridges; ++i) {
    BridgeFaults b;
    // One bridge in five gets no drawn fault; the others get one or two.
    const int n = chance(r, 20) ? 0 : 1 + int(r() % 2);
    for (int k = 0; k < n; ++k) drawFault(r, &b);
    if (s.mbr && chance(r, 25)) {
      b.opalRefuses = true;
      b.kinds.push_back("Opal drive refuses");
    }
    s.faults.push_back(b);
  }
  // Drawn last, so that the draws above stay those of earlier campaigns.
  s.secondBridges = s.secondStation ? 2 + int(r() % 3) : 0;
  s.programmed = chance(r, 20);
  if (chance(r, 5)) s.bridges = 32;  // a full station; the bridges beyond the drawn ones have no faults
  return s;
}

}  // namespace soak
