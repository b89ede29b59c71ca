// The report's figures, computed by the engine: one aggregate query for
// the total, one per grouping, one for the failures.
#include <algorithm>

#include "records/record_store.h"
#include "records/report.h"
#include "sql_connection.h"

namespace records {
namespace {

constexpr int64_t kHourMs = 3600000;
constexpr int kTopFailures = 5;

struct Grouping {
  const char* by;
  const char* key;   // the group's expression
  const char* from;  // the rows counted
  const char* pass;  // what counts as passed
};

const Grouping kGroupings[] = {
    {"", "''", "devices d", "d.pass"},
    {"station", "d.station", "devices d", "d.pass"},
    {"firmware", "d.fw_after", "devices d", "d.pass"},
    {"model", "d.chip_model", "devices d", "d.pass"},
    {"hour", "d.ended_ms / 3600000", "devices d", "d.pass"},
    {"step", "s.step", "device_steps s JOIN devices d ON d.id = s.device_id", "s.ok"},
};

const Grouping* groupingOf(const std::string& by) {
  for (const Grouping& g : kGroupings) {
    if (by == g.by) return &g;
  }
  return nullptr;
}

int64_t number(const std::string& text) { return text.empty() ? 0 : std::stoll(text); }

std::string hourText(int64_t hour) {
  const time_t seconds = static_cast<time_t>(hour * (kHourMs / 1000));
  struct tm utc;
  gmtime_r(&seconds, &utc);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:00Z", &utc);
  return text;
}

void addTo(YieldFigures* total, const YieldFigures& g) {
  total->firstMs = total->devices == 0 ? g.firstMs : std::min(total->firstMs, g.firstMs);
  total->lastMs = std::max(total->lastMs, g.lastMs);
  total->devices += g.devices, total->passed += g.passed, total->failed += g.failed;
  total->firstAttempts += g.firstAttempts, total->firstPassed += g.firstPassed;
  total->units += g.units, total->unitsPassed += g.unitsPassed;
}

}  // namespace

bool knownGrouping(const std::string& by) { return groupingOf(by) != nullptr; }

double YieldFigures::devicesPerHour() const {
  const int64_t span = lastMs - firstMs;
  if (devices == 0) return 0.0;
  // Less than a minute of work counts as one minute.
  return double(devices) * double(kHourMs) / double(span < 60000 ? 60000 : span);
}

bool RecordStore::report(const ReportQuery& query, Report* out, std::string* error) {
  const Grouping* grouping = groupingOf(query.by);
  if (!grouping) return failed(error, "no report by '" + query.by + "'");
  std::string where = " WHERE 1 = 1";
  std::vector<SqlValue> params;
  auto condition = [&](const std::string& text, SqlValue value) {
    params.push_back(std::move(value));
    where += " AND " + text + " $" + std::to_string(params.size());
  };
  if (query.sinceMs) condition("d.ended_ms >=", query.sinceMs);
  if (query.untilMs) condition("d.ended_ms <", query.untilMs);
  if (!query.station.empty()) condition("d.station =", query.station);

  auto figures = [&](const Grouping& g, std::vector<YieldFigures>* into, std::string* why) {
    const std::string pass = g.pass;
    const std::string sql =
        std::string("SELECT ") + g.key + ", COUNT(*), SUM(" + pass + "), SUM(CASE WHEN d.attempt = 1 THEN 1 ELSE 0 END), " +
        "SUM(CASE WHEN d.attempt = 1 THEN " + pass + " ELSE 0 END), SUM(CASE WHEN d.attempt = 1 THEN 1 ELSE 0 END), " +
        "SUM(CASE WHEN d.first_pass = 1 THEN " + pass + " ELSE 0 END), MIN(d.started_ms), MAX(d.ended_ms) FROM " +
        g.from + where + (g.by[0] ? std::string(" GROUP BY 1 ORDER BY 1") : std::string());
    std::vector<SqlRow> rows;
    if (!db_->exec(sql, params, &rows, why)) return false;
    for (const SqlRow& r : rows) {
      YieldFigures f;
      f.group = std::string(g.by) == "hour" ? hourText(number(r[0])) : r[0];
      f.devices = number(r[1]), f.passed = number(r[2]), f.failed = f.devices - f.passed;
      // A unit is counted where its first record falls.
      f.firstAttempts = number(r[3]), f.firstPassed = number(r[4]), f.units = number(r[5]);
      f.unitsPassed = number(r[6]), f.firstMs = number(r[7]), f.lastMs = number(r[8]);
      into->push_back(f);
    }
    return true;
  };

  std::string why;
  *out = Report();
  if (!query.by.empty() && !figures(*grouping, &out->groups, &why)) return failed(error, why);
  // Each device falls in exactly one group of a device grouping: the total
  // adds them up instead of reading every record once more.
  if (!query.by.empty() && query.by != "step") {
    for (const YieldFigures& g : out->groups) addTo(&out->total, g);
  } else {
    std::vector<YieldFigures> total;
    if (!figures(kGroupings[0], &total, &why)) return failed(error, why);
    if (!total.empty()) out->total = total[0];
    out->total.group.clear();
  }
  std::vector<SqlRow> rows;
  if (!db_->exec("SELECT d.failed_step, d.failure, COUNT(*) FROM devices d" + where +
                     " AND d.pass = 0 GROUP BY d.failed_step, d.failure ORDER BY 3 DESC, 1, 2 LIMIT " +
                     std::to_string(kTopFailures),
                 params, &rows, &why)) {
    return failed(error, why);
  }
  for (const SqlRow& r : rows) out->topFailures.push_back({r[0], r[1], number(r[2])});
  return true;
}

}  // namespace records
