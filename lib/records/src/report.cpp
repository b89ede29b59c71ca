// The report's figures, computed by the engine: whole hours of the window
// come from the hourly figures kept as devices are saved (report_hours,
// report_failures), the hours a window cuts from the records themselves;
// one query for the groups, one for the total where the groups do not add
// up to it, one for the failures.
#include <algorithm>

#include "records/record_store.h"
#include "records/report.h"
#include "sql_connection.h"

namespace records {
namespace {

constexpr int kTopFailures = 5;

struct Grouping {
  const char* by;
  const char* kind;     // the report_hours rows that count it
  const char* hourKey;  // the group's expression there
  const char* key;      // the group's expression over the records
  const char* from;     // the records counted
  const char* pass;     // what counts as passed there
};

const Grouping kGroupings[] = {
    {"", "", "''", "''", "devices d", "d.pass"},
    {"station", "", "h.station", "d.station", "devices d", "d.pass"},
    {"firmware", "firmware", "h.group_key", "d.fw_after", "devices d", "d.pass"},
    {"model", "model", "h.group_key", "d.chip_model", "devices d", "d.pass"},
    {"hour", "", "h.ended_hour", "d.ended_ms / 3600000", "devices d", "d.pass"},
    {"step", "step", "h.group_key", "s.step", "device_steps s JOIN devices d ON d.id = s.device_id", "s.ok"},
};

// The window [since, until) in two parts: the whole hours it holds, read
// from the hourly figures, and the cut hours at its ends, read from the
// records (end times in [from, to)). A bound of 0 is no bound.
struct WindowParts {
  bool hours = true;
  bool fromFirstHour = false, toEndHour = false;
  int64_t firstHour = 0, endHour = 0;  // [firstHour, endHour)
  std::vector<std::pair<int64_t, int64_t>> records;
};

WindowParts windowParts(int64_t since, int64_t until) {
  WindowParts w;
  if (since) w.fromFirstHour = true, w.firstHour = hourOf(since + kHourMs - 1);
  if (until) w.toEndHour = true, w.endHour = hourOf(until);
  if (since && until && w.firstHour >= w.endHour) {  // within one hour, or two cut ones
    w.hours = false;
    w.records.push_back({since, until});
    return w;
  }
  if (since && since < w.firstHour * kHourMs) w.records.push_back({since, w.firstHour * kHourMs});
  if (until && w.endHour * kHourMs < until) w.records.push_back({w.endHour * kHourMs, until});
  return w;
}

// One SELECT over its parts, numbering the parameters as they are added.
struct UnionQuery {
  std::vector<std::string> parts;
  std::vector<SqlValue> params;
  std::string param(SqlValue value) {
    params.push_back(std::move(value));
    return "$" + std::to_string(params.size());
  }
  // The parts of `window` (and of `station` when given): one over the
  // hourly figures `hoursSql` (alias h), one for each cut hour over the
  // records `recordsSql` (alias d); both end in a condition, and the
  // window's are appended.
  void addWindow(const WindowParts& window, const std::string& station, const std::string& hoursSql,
                 const std::string& recordsSql) {
    if (window.hours) {
      std::string sql = hoursSql;
      if (window.fromFirstHour) sql += " AND h.ended_hour >= " + param(window.firstHour);
      if (window.toEndHour) sql += " AND h.ended_hour < " + param(window.endHour);
      if (!station.empty()) sql += " AND h.station = " + param(station);
      parts.push_back(sql);
    }
    for (const auto& range : window.records) {
      std::string sql = recordsSql + " AND d.ended_ms >= " + param(range.first);
      sql += " AND d.ended_ms < " + param(range.second);
      if (!station.empty()) sql += " AND d.station = " + param(station);
      parts.push_back(sql);
    }
  }
  std::string from() const {
    std::string sql;
    for (const std::string& part : parts) sql += (sql.empty() ? "" : " UNION ALL ") + part;
    return "(" + sql + ") x";
  }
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
  const WindowParts window = windowParts(query.sinceMs, query.untilMs);

  auto figures = [&](const Grouping& g, std::vector<YieldFigures>* into, std::string* why) {
    const std::string pass = g.pass;
    UnionQuery q;
    const std::string hours = std::string("SELECT ") + g.hourKey +
                              " AS k, h.devices AS n, h.passed AS p, h.first_attempts AS fa, "
                              "h.first_passed AS fp, h.units_passed AS up, h.first_ms AS f, h.last_ms AS l "
                              "FROM report_hours h WHERE h.kind = '" + g.kind + "'";
    const std::string records = std::string("SELECT ") + g.key + " AS k, 1 AS n, " + pass +
                                " AS p, CASE WHEN d.attempt = 1 THEN 1 ELSE 0 END AS fa, "
                                "CASE WHEN d.attempt = 1 THEN " + pass + " ELSE 0 END AS fp, "
                                "CASE WHEN d.first_pass = 1 THEN " + pass + " ELSE 0 END AS up, "
                                "d.started_ms AS f, d.ended_ms AS l FROM " + g.from + " WHERE 1 = 1";
    q.addWindow(window, query.station, hours, records);
    const bool grouped = g.by[0] != 0;
    const std::string sql = std::string("SELECT ") + (grouped ? "x.k" : "''") +
                            ", SUM(x.n), SUM(x.p), SUM(x.fa), SUM(x.fp), SUM(x.fa), SUM(x.up), MIN(x.f), MAX(x.l) "
                            "FROM " + q.from() + (grouped ? " GROUP BY x.k ORDER BY x.k" : "");
    std::vector<SqlRow> rows;
    if (!db_->exec(sql, q.params, &rows, why)) return false;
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
  // adds them up instead of reading the figures once more.
  if (!query.by.empty() && query.by != "step") {
    for (const YieldFigures& g : out->groups) addTo(&out->total, g);
  } else {
    std::vector<YieldFigures> total;
    if (!figures(kGroupings[0], &total, &why)) return failed(error, why);
    if (!total.empty()) out->total = total[0];
    out->total.group.clear();
  }
  UnionQuery failures;
  failures.addWindow(window, query.station,
                     "SELECT h.failed_step AS step, h.failure AS reason, h.devices AS n FROM report_failures h "
                     "WHERE 1 = 1",
                     "SELECT d.failed_step AS step, d.failure AS reason, 1 AS n FROM devices d WHERE d.pass = 0");
  std::vector<SqlRow> rows;
  if (!db_->exec("SELECT x.step, x.reason, SUM(x.n) FROM " + failures.from() +
                     " GROUP BY x.step, x.reason ORDER BY 3 DESC, 1, 2 LIMIT " + std::to_string(kTopFailures),
                 failures.params, &rows, &why)) {
    return failed(error, why);
  }
  for (const SqlRow& r : rows) out->topFailures.push_back({r[0], r[1], number(r[2])});
  return true;
}

}  // namespace records
