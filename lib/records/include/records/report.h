// Yield figures over device records: first-pass yield (a unit's first
// record passed), final yield (a unit passed at last), counts, the most
// frequent failures and devices per hour, in total and per group.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace records {

// Records are counted in whole hours since the epoch (UTC), by their end.
constexpr int64_t kHourMs = 3600000;
constexpr int64_t hourOf(int64_t endedMs) { return endedMs / kHourMs; }

struct ReportQuery {
  int64_t sinceMs = 0;  // 0: from the first record
  int64_t untilMs = 0;  // 0: to the last; exclusive
  std::string station;  // empty: every station
  std::string by;       // "", "step", "station", "firmware", "hour", "model"
};

struct YieldFigures {
  std::string group;
  int64_t devices = 0;
  int64_t passed = 0;
  int64_t failed = 0;
  int64_t firstAttempts = 0;
  int64_t firstPassed = 0;
  int64_t units = 0;
  int64_t unitsPassed = 0;
  int64_t firstMs = 0;
  int64_t lastMs = 0;
  double firstPassYield() const { return firstAttempts ? double(firstPassed) / double(firstAttempts) : 0.0; }
  double finalYield() const { return units ? double(unitsPassed) / double(units) : 0.0; }
  // Devices over the hours from the first start to the last end.
  double devicesPerHour() const;
};

struct FailureCount {
  std::string step;
  std::string reason;  // with the device path taken out, so that causes add up
  int64_t count = 0;
};

struct Report {
  YieldFigures total;
  std::vector<YieldFigures> groups;
  std::vector<FailureCount> topFailures;
};

// Whether `by` names a grouping the report knows ("" included).
bool knownGrouping(const std::string& by);

}  // namespace records
