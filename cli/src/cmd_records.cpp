// `report`, `history` and `records sync`: what the run records say, from
// the database --records (or the station) names.
#include <QDateTime>

#include <cstdio>
#include <ostream>

#include "args.h"
#include "command.h"
#include "json_text.h"
#include "records/csv_log_import.h"
#include "records/record_store.h"
#include "records/run_recorder.h"
#include "records_options.h"

namespace cli {
namespace {

// The store the options name; null after one line on ctx.err().
std::unique_ptr<records::RecordStore> openStore(CliContext& ctx) {
  RecordsTarget target;
  // recordsTarget gets the error stream and reports its own failure, so nothing is added here.
  if (!recordsTarget(ctx.options(), &target, ctx.err())) return nullptr;
  std::string error;
  auto store = records::RecordStore::open(target.url, &error);
  // The exit code from fail is dropped, as this function returns a pointer. Callers turn null into
  // kExitFailed without printing a second message.
  if (!store) ctx.fail(error);
  return store;
}

// "2026-12-17", "2026-12-17T08:00" or with seconds, local time unless it
// ends in Z or an offset.
bool parseTime(const std::string& text, int64_t* ms) {
  QDateTime t = QDateTime::fromString(QString::fromStdString(text), Qt::ISODate);
  // Second try for a date alone, taken as 00:00 local time. With --until being exclusive, --since
  // 2026-12-17 takes in that day and --until 2026-12-17 stops just before it.
  if (!t.isValid()) t = QDateTime(QDate::fromString(QString::fromStdString(text), Qt::ISODate), QTime(0, 0));
  if (!t.isValid()) return false;
  *ms = t.toMSecsSinceEpoch();
  return true;
}

std::string timeText(int64_t ms) {
  // 0 stands for no time and gives an empty text instead of the 1970 epoch date. Other values are
  // shown in local time, whatever offset they were entered with.
  return ms ? QDateTime::fromMSecsSinceEpoch(ms).toString(Qt::ISODate).toStdString() : std::string();
}

// Four decimals for yields and rates alike: two of three passed prints as 0.6667, a fraction and
// not a percentage.
std::string fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// Used for the total and for each group. The object is returned by value, so the caller can go on
// adding keys to it.
JsonObject figuresJson(const records::YieldFigures& f) {
  JsonObject o;
  o.add("devices", f.devices)
      .add("passed", f.passed)
      .add("failed", f.failed)
      .add("first_pass_yield", f.firstPassYield())
      .add("final_yield", f.finalYield())
      .add("units", f.units)
      .add("devices_per_hour", f.devicesPerHour());
  return o;
}

// The column order here must match kFigureHeads and the CSV header line in runReport; nothing ties
// the three together, so change them as one. There is no separator at either end, which lets
// callers put the group name in front.
std::string figuresRow(const records::YieldFigures& f, char sep) {
  const std::string s(1, sep);
  return std::to_string(f.devices) + s + std::to_string(f.passed) + s + std::to_string(f.failed) + s +
         fixed(f.firstPassYield()) + s + fixed(f.finalYield()) + s + std::to_string(f.units) + s +
         fixed(f.devicesPerHour());
}

std::string csvField(const std::string& text) {
  // Text without a comma, quote or newline is returned as it is.
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  // Quotes inside the field are doubled: a"b becomes "a""b", and a,b becomes "a,b".
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

constexpr const char* kFigureHeads = "DEVICES\tPASSED\tFAILED\tFIRST_PASS_YIELD\tFINAL_YIELD\tUNITS\tDEVICES_PER_HOUR";

int runReport(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {"--since", "--until", "--station", "--by"}, {"--csv", "--json"}, &args, &error))
    return ctx.usage(error);
  if (!args.positional.empty()) return ctx.usage("report takes no positional arguments");
  // Limits that are not given keep the defaults of ReportQuery, since parseTime writes only when
  // it succeeds.
  records::ReportQuery query;
  if (args.has("--since") && !parseTime(args.option("--since"), &query.sinceMs))
    return ctx.usage("--since " + args.option("--since") + ": expected a date or date and time (2026-12-17T08:00)");
  if (args.has("--until") && !parseTime(args.option("--until"), &query.untilMs))
    return ctx.usage("--until " + args.option("--until") + ": expected a date or date and time (2026-12-17T16:00)");
  query.station = args.option("--station");
  query.by = args.option("--by");
  // Without --by the grouping is empty, which means totals only and has to pass. The second test
  // refuses an empty value that was typed out, which would otherwise pass for no grouping.
  if (!records::knownGrouping(query.by) || (args.has("--by") && query.by.empty()))
    return ctx.usage("--by " + query.by + ": expected step, station, firmware, hour or model");
  // Opened only after every argument has been checked, so a usage error never touches the
  // database.
  auto store = openStore(ctx);
  if (!store) return kExitFailed;
  records::Report report;
  if (!store->report(query, &report, &error)) return ctx.fail(error);

  // JSON comes first in this chain, so it wins when both format flags are given.
  if (args.has("--json")) {
    JsonObject o = figuresJson(report.total);
    JsonArray groups, failures;
    // Each group is the same figures object as the total with its name added last.
    for (const auto& g : report.groups) groups.add(figuresJson(g).add("group", g.group));
    for (const auto& f : report.topFailures)
      failures.add(JsonObject().add("step", f.step).add("reason", f.reason).add("count", f.count));
    o.add("by", groups).add("top_failures", failures);
    ctx.out() << o.text() << "\n";
  } else if (args.has("--csv")) {
    ctx.out() << "group,devices,passed,failed,first_pass_yield,final_yield,units,devices_per_hour\n";
    // The total is the first data row, with the word total in the group column. The CSV has no
    // failure list, so every row keeps the same columns.
    ctx.out() << "total," << figuresRow(report.total, ',') << "\n";
    for (const auto& g : report.groups) ctx.out() << csvField(g.group) << "," << figuresRow(g, ',') << "\n";
  } else {
    ctx.out() << kFigureHeads << "\n" << figuresRow(report.total, '\t') << "\n";
    // The group table appears only with --by, and its first head is the grouping word itself, such
    // as station.
    if (!query.by.empty()) {
      ctx.out() << "\n" << query.by << "\t" << kFigureHeads << "\n";
      for (const auto& g : report.groups) ctx.out() << g.group << "\t" << figuresRow(g, '\t') << "\n";
    }
    // The heads are printed even when there were no failures, so the table is always there to
    // parse.
    ctx.out() << "\nCOUNT\tSTEP\tREASON\n";
    for (const auto& f : report.topFailures) ctx.out() << f.count << "\t" << f.step << "\t" << f.reason << "\n";
  }
  return kExitOk;
}

int runHistory(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {}, {"--json"}, &args, &error)) return ctx.usage(error);
  // The one argument goes to the store as typed; nothing here decides which kind of identifier it
  // is.
  if (args.positional.size() != 1) return ctx.usage("history takes one SERIAL, IC-ID, UUID or TRACK-ID");
  auto store = openStore(ctx);
  if (!store) return kExitFailed;
  // Each entry pairs a device record with the run it belongs to, so run facts such as station and
  // inputs are repeated on every entry.
  std::vector<std::pair<records::RunRecord, records::DeviceRecord>> history;
  // Finding nothing is not a failure: the output is then an empty records array, or the head line
  // alone, and the exit status is success.
  if (!store->history(args.positional[0], &history, &error)) return ctx.fail(error);
  if (args.has("--json")) {
    JsonArray list;
    for (const auto& [run, d] : history) {
      JsonArray inputs, steps;
      for (const auto& f : run.inputs) inputs.add(JsonObject().add("role", f.role).add("path", f.path).add("sha256", f.sha256));
      for (const auto& s : d.steps)
        steps.add(JsonObject().add("step", s.step).add("ok", s.ok).add("ms", s.ms).add("bytes", s.bytes));
      JsonObject o;
      // Joins run fields and device fields into one flat object. Here run_steps is what the run as
      // a whole holds, while steps lists the device's own steps with their outcome and time.
      o.add("started", timeText(d.startedMs)).add("ended", timeText(d.endedMs)).add("station", run.station)
          .add("operator", run.operatorAccount).add("run", run.id).add("run_steps", run.steps).add("mode", run.mode)
          .add("device", d.devicePath).add("display_name", d.displayName).add("usb_port", d.usbPort)
          .add("chip_model", d.chipModel).add("interface", d.chipInterface).add("ic_id", d.icId)
          .add("track_id", d.trackId).add("efuse_uuid", d.efuseUuid).add("fw_before", d.fwBefore)
          .add("fw_after", d.fwAfter).add("serial", d.serial).add("result", d.pass ? "PASS" : "FAIL")
          .add("step", d.failedStep).add("reason", d.reason).add("attempt", int64_t(d.attempt))
          .add("preload_folder", run.preloadFolder).add("preload_files", run.preloadFiles)
          .add("preload_bytes", run.preloadBytes).add("inputs", inputs).add("steps", steps);
      list.add(o);
    }
    ctx.out() << JsonObject().add("records", list).text() << "\n";
    return kExitOk;
  }
  ctx.out() << "ENDED\tSTATION\tRESULT\tSERIAL\tIC_ID\tFW_BEFORE\tFW_AFTER\tSTEP\tREASON\tINPUTS\tRUN\n";
  for (const auto& [run, d] : history) {
    std::string inputs;
    // Inputs are joined by spaces as role=path@hash, with the hash cut to its first 12 characters
    // to keep the row short. The JSON output has it in full. Role fw, path a.bin and a hash
    // starting 0123456789abcdef give fw=a.bin@0123456789ab.
    for (const auto& f : run.inputs) inputs += (inputs.empty() ? "" : " ") + f.role + "=" + f.path + "@" + f.sha256.substr(0, 12);
    // The values must stay in the order of the head line printed above the loop.
    ctx.out() << timeText(d.endedMs) << "\t" << run.station << "\t" << (d.pass ? "PASS" : "FAIL") << "\t" << d.serial
              << "\t" << d.icId << "\t" << d.fwBefore << "\t" << d.fwAfter << "\t" << d.failedStep << "\t" << d.reason
              << "\t" << inputs << "\t" << run.id << "\n";
  }
  return kExitOk;
}

int runSync(CliContext& ctx) {
  if (!ctx.args().empty()) return ctx.usage("records sync takes no arguments");
  RecordsTarget target;
  if (!recordsTarget(ctx.options(), &target, ctx.err())) return kExitFailed;
  int sent = 0;
  std::string error;
  // Needs both ends, the shared database and the station's local one, so it takes the target
  // directly and does not go through openStore.
  if (!records::syncRecords(target.url, target.localUrl, &sent, &error)) return ctx.fail(error);
  ctx.out() << sent << " device records sent to " << target.url.substr(0, target.url.find("://") + 3) << "\n";
  return kExitOk;
}

int runImport(CliContext& ctx) {
  if (ctx.args().size() != 1) return ctx.usage("records import takes one folder (csv_log/)");
  RecordsTarget target;
  // The target is read here for its station name, which the imported records are filed under;
  // openStore reads the options again for the database itself.
  if (!recordsTarget(ctx.options(), &target, ctx.err())) return kExitFailed;
  auto store = openStore(ctx);
  if (!store) return kExitFailed;
  records::CsvImportResult result;
  std::string error;
  // The result is kept and judged only after the skipped files and the counts are printed, so an
  // import that broke off still shows how far it got.
  const bool ok = records::importCsvLog(ctx.args()[0], target.station, *store, &result, &error);
  for (const std::string& line : result.skipped) ctx.err() << "batchline-cli: " << line << "\n";
  ctx.out() << result.imported << " imported, " << result.alreadyThere << " imported before, "
            << result.skipped.size() << " skipped\n";
  if (!ok) return ctx.fail(error);
  // A skipped file makes the exit status a failure even though the others were imported, so a
  // script can notice it.
  return result.skipped.empty() ? kExitOk : kExitFailed;
}

// Like the other record commands, it needs neither a bridge nor the USB host: it works on the
// database alone and can run on a machine without a station's hardware.
const CommandRegistrar kReport{
    {"report", "[--since TIME] [--until TIME] [--station NAME] [--by step|station|firmware|hour|model] [--csv|--json]",
     "Yield from the run records (see --records): devices, passed, failed, first-pass yield (a unit's first "
     "record passed), final yield (the unit passed at last), units and devices per hour, in total and with --by "
     "per group, then the five most frequent failures (step and reason, the device path taken out). TIME: "
     "2026-12-17 or 2026-12-17T08:00 (local time; Z or +hh:mm for others); --until is exclusive. Tab-separated "
     "tables; --csv: one row per group after the total; --json: {devices, passed, failed, first_pass_yield, "
     "final_yield, units, devices_per_hour, by:[{group, ...the same}], top_failures:[{step, reason, count}]}.",
     CommandNeeds::Nothing, runReport}};

const CommandRegistrar kHistory{
    {"history", "SERIAL|IC-ID|UUID|TRACK-ID [--json]",
     "Every recorded run of one unit, oldest first, found by its serial number, IC id (0x0000ABCD), eFuse UUID "
     "or track id: time, station, result, serial, IC id, firmware before and after, failing step and reason, the "
     "input files with their SHA-256 and the run id; --json gives every field of each record.",
     CommandNeeds::Nothing, runHistory}};

const CommandRegistrar kSync{
    {"records sync", "",
     "Sends the records this station kept in batchline-records.sqlite (working folder) while the line's "
     "PostgreSQL server (--records or the station's setting) was down; each record is sent once, and a run "
     "does the same when it starts. Prints how many device records went.",
     CommandNeeds::Nothing, runSync}};

const CommandRegistrar kImport{
    {"records import", "DIR",
     "Reads the production CSV logs in DIR (csv_log/ of a station's working folder) into the records, one "
     "device record per file with what the file holds (date, product, serial, firmware versions, each step's "
     "Pass/Fail); a file imported before adds nothing. A malformed file is named on stderr with its line and "
     "skipped, the rest imported; exit status 1 when any was skipped. Prints the counts.",
     CommandNeeds::Nothing, runImport}};

}  // namespace
}  // namespace cli
