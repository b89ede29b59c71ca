// Seeded fault injection in front of and behind the firmware model. Every
// fault counts the requests it matches: the first `skip` pass untouched,
// the next `count` (or all, for -1) are hit. Faults are checked in order;
// once a driver error or status fault has hit a request, later faults do
// not see it.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "command.h"
#include "sim/bridge_config.h"

namespace sim {

class FaultPlan {
 public:
  explicit FaultPlan(uint64_t seed);

  void add(const FaultSpec& fault);
  // Removes every fault and restarts the random sequence from the seed.
  void clear();
  std::vector<int> hits() const;

  // The reply replacing the command (driver error, status or restart), if a
  // fault hits; *restart is set when the hit resets the bridge.
  std::optional<Reply> before(const Command& command, bool* restart);
  // After the command ran: flips one byte of a successful data-in reply if a
  // read corruption hits, cuts its data short if a short read hits, and
  // replaces the reply by a driver error if a lost completion hits.
  void after(const Command& command, Reply& reply);

 private:
  struct Active {
    FaultSpec spec;
    int seen = 0;
    int hits = 0;
  };
  static bool matches(const FaultSpec& spec, const Command& command);
  static bool takes(Active& fault);
  // Corruption and lost completions act on the command's reply.
  static bool actsAfter(FaultSpec::Kind kind);

  uint64_t seed_;
  std::mt19937_64 random_;
  std::vector<Active> faults_;
};

}  // namespace sim
