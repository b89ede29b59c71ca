// The campaign: its shared inputs (firmware image, configuration file
// whose serial runs on across all runs, preload folder, disk image), one
// run per seed, and the figures it counts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "checker.h"
#include "scenario.h"

namespace soak {

struct Figures {
  int runs = 0;
  int devices = 0;
  int notRecognised = 0;
  int passed = 0;
  int failed = 0;
  int duplicateTrackIds = 0;
  std::map<std::string, int> faults;
  int crashes = 0;
  int hangs = 0;
  int duplicateSerials = 0;
  int badCfgFiles = 0;
  int passNotProgrammed = 0;
  int failWithoutReason = 0;
  int csvLost = 0;  // a device that ran has no log of its own and no warning
  double seconds = 0;
  std::vector<uint64_t> badSeeds;

  void print(std::ostream& out) const;
};

class Campaign {
 public:
  // `serialStart`: the counter the configuration file starts from, so that
  // campaigns run side by side hand out serials from ranges of their own.
  Campaign(fs::path folder, double timeoutSeconds, bool keepAll, uint64_t serialStart);
  bool prepare(std::string* error);
  // Every request of the run traced into its err.txt (for a replay).
  void traceRequests() { trace_ = true; }
  // One run; problems found are added to the figures and printed.
  void run(uint64_t seed, Figures* figures);

 private:
  Expected expectedFor(const Scenario& s, const std::string& cfgBefore) const;
  std::vector<std::string> cliArgs(const Scenario& s, const fs::path& runDir) const;
  // The configuration file is whole: every line but SERIAL as before the
  // campaign, and a serial not behind `highest` handed out.
  std::string cfgProblem(const std::string& highest) const;

  fs::path folder_;
  double timeout_;
  bool keepAll_;
  bool trace_ = false;
  uint64_t serialStart_;
  fs::path cfg_, image_, preload_, mbrImage_;
  std::vector<uint8_t> imageBytes_, mbrBytes_;
  std::vector<std::string> cfgTemplate_;  // the file's lines without SERIAL
  std::set<std::string> serials_;         // every serial found on a device so far
};

}  // namespace soak
