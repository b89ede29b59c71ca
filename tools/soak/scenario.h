// One run of the fault-injection campaign, drawn from its seed: the bench
// (bridges, each with random faults of the simulator's fault plan), the
// steps and run mode, and the faults that come from outside the bench (a
// second station's production run sharing the configuration file, a full
// log disk).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace soak {

struct BridgeFaults {
  std::vector<std::string> faults;  // fault objects as bench JSON
  std::string restart;              // restart object as bench JSON ("" default)
  bool opalRefuses = false;         // the drive is owned by someone else
  std::vector<std::string> kinds;   // what was injected, for the tally
};

struct Scenario {
  uint64_t seed = 0;
  int bridges = 1;
  bool parallel = false;
  bool format = false;
  bool preload = false;
  bool mbr = false;
  bool opal = false;              // the bridges carry Opal drives (needed by mbr)
  bool csvFull = false;           // every CSV file of the run lands on a full disk
  bool secondStation = false;     // another station's production run hands out serials from the same file
  int secondBridges = 0;          // the bridges on that station's own bench
  bool cfgLocked = false;         // another process holds the file's lock for a while
  bool programmed = false;        // the bridges' flash holds the run's image already (a re-run)
  std::vector<BridgeFaults> faults;

  // Fault kinds injected in this run, counted.
  std::map<std::string, int> kindCounts() const;
  // The bench file's text for `count` bridges, with this run's faults
  // when `withFaults` (a second station's bench has none). More than
  // eight bridges sit behind two levels of hubs. With `image` (relative to
  // the bench file) the bridges' flash holds that image at power-up.
  std::string benchJson(bool withFaults, int count, const std::string& image = "") const;
  std::string steps() const;
};

Scenario drawScenario(uint64_t seed);

}  // namespace soak
