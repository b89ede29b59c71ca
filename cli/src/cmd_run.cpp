// `run`: a headless production run through the same controller, workers
// and steps as the operator's window, with live progress and a final table.
#include <QCoreApplication>
#include <QEventLoop>
#include <QStandardItemModel>
#include <unistd.h>

#include <iostream>
#include <map>
#include <sstream>

#include "announcements.h"
#include "args.h"
#include "command.h"
#include "conf_panel_load.h"
#include "device_search.h"
#include "interrupt_watch.h"
#include "json_text.h"
#include "qfwupdate.h"
#include "qtbridge/enum_device.h"
#include "records/run_recorder.h"
#include "records_options.h"
#include "run_monitor.h"
#include "run_selection.h"
#include "table_roles.h"

namespace cli {
namespace {

// Turns the command line into a QFwUpdateData, hands it with the chosen bridges to a QFwUpdate
// controller and waits in a local event loop until the controller signals that it has finished.
// Option checks come first, then the records database, then the device search, so a bad command
// line ends before the controller exists. During the run the controller's signals update an
// off-screen item model, feed the live monitor by row and fill a map of results. Afterwards the
// results are put into selection order and printed as a table or as JSON.
const std::map<std::string, uint32_t> kStepNames = {
    {"fw", kStepFw},         {"pg", kStepPg},   {"iso", kStepIso},
    {"format", kStepFormat}, {"mbr", kStepMbr}, {"preload", kStepPreload},
};

// Splits the text at commas and ORs each word's bit in, so order and repeats do not matter:
// "pg,fw,fw" gives kStepFw | kStepPg. Words must match exactly; the empty word in "fw,,pg" is
// refused as unknown. After an unknown word *steps still holds the bits found before it, so use it
// only when true is returned.
bool parseSteps(const std::string& text, uint32_t* steps, std::string* error) {
  *steps = 0;
  std::stringstream list(text);
  std::string word;
  while (std::getline(list, word, ',')) {
    const auto found = kStepNames.find(word);
    if (found == kStepNames.end()) {
      *error = "unknown step '" + word + "' (fw, pg, iso, format, mbr, preload)";
      return false;
    }
    *steps |= found->second;
  }
  // An empty text gives getline no word, so the loop is never entered and the bits stay 0.
  if (*steps == 0) *error = "no step selected";
  return *steps != 0;
}

QString q(const std::string& text) { return QString::fromStdString(text); }

// A device's result with the names people know its bridge by.
struct ReportRow {
  DeviceRunResult result;
  std::string socket;      // label, else USB port path; "-" when not known
  std::string linuxNames;  // "/dev/sg2 /dev/sdc"; "-" when not known
};

// The column order is written out in the heading, in the row expression and in the command's help
// text. A new column has to go into all three at the same place.
void printTable(std::ostream& out, const std::vector<ReportRow>& rows) {
  out << "DEVICE\tRESULT\tSERIAL\tFIRMWARE\tSTEP\tREASON\tWARNING\tSOCKET\tLINUX NAMES\n";
  for (const ReportRow& row : rows) {
    const DeviceRunResult& r = row.result;
    out << r.devicePath.toStdString() << "\t" << (r.pass ? "PASS" : "FAIL") << "\t" << r.serial.toStdString()
        << "\t" << r.fwVersion.toStdString() << "\t" << r.step.toStdString() << "\t" << r.reason.toStdString()
        << "\t" << r.warning.toStdString() << "\t" << row.socket << "\t" << row.linuxNames << "\n";
  }
}

// Carries the same nine values per device as the table. "passed" is a boolean for the whole run,
// while each device's "result" stays the text PASS or FAIL.
std::string jsonReport(const std::vector<ReportRow>& rows, bool allPassed) {
  JsonArray devices;
  for (const ReportRow& row : rows) {
    const DeviceRunResult& r = row.result;
    JsonObject o;
    o.add("device", r.devicePath.toStdString())
        .add("result", r.pass ? "PASS" : "FAIL")
        .add("serial", r.serial.toStdString())
        .add("firmware", r.fwVersion.toStdString())
        .add("step", r.step.toStdString())
        .add("reason", r.reason.toStdString())
        .add("warning", r.warning.toStdString())
        .add("socket", row.socket)
        .add("linux_names", row.linuxNames);
    devices.add(o);
  }
  JsonObject report;
  report.add("passed", allPassed).add("devices", devices);
  return report.text();
}

// Returns kExitUsage for a wrong command line, kExitFailed for an unusable records target, a
// failed selection or a device that did not pass, and kExitOk only when every selected device
// passed.
int runRun(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(),
                 {"--steps", "--cfg", "--fw", "--golden", "--iso", "--img", "--preload", "--partition", "--fs",
                  "--label", "--restart-timeout", "--serial-source"},
                 {"--parallel", "--increment-serial", "--efuse-uuid", "--force-usb2", "--csv", "--json", "--no-records",
                  "--rewrite-all"}, &args,
                 &error)) {
    return ctx.usage(error);
  }
  if (!args.positional.empty()) return ctx.usage("run takes no positional arguments");
  uint32_t steps = 0;
  if (!parseSteps(args.option("--steps"), &steps, &error)) return ctx.usage("--steps: " + error);
  // Only the preload folder is demanded up front. The files of the other steps are not checked in
  // this function, so a missing one does not stop the command here.
  if ((steps & kStepPreload) && args.option("--preload").empty()) {
    return ctx.usage("--steps preload needs --preload DIR (the folder to copy onto each volume)");
  }
  // The 30 stands when the option is absent. The 3600 handed to parseNumber is the upper bound,
  // which also keeps the value well inside an int for the cast at setRestartWaitSeconds.
  uint64_t restartTimeout = 30;
  if (args.has("--restart-timeout") &&
      !parseNumber(args.option("--restart-timeout"), 3600, "--restart-timeout", &restartTimeout, &error)) {
    return ctx.usage(error);
  }

  RecordsTarget target;
  if (!recordsTarget(ctx.options(), &target, ctx.err())) return kExitFailed;
  // The option outranks the value that came with the target, and both pass the same test below, so
  // an unknown word from either source is refused.
  const std::string serialSource = args.option("--serial-source", target.serialSource);
  if (serialSource != "cfg" && serialSource != "records")
    return ctx.usage("--serial-source " + serialSource + ": expected cfg or records");
  // Drawing serials needs the database, and --no-records leaves the recorder null. This refuses
  // the pair even when "records" came from the target's default and not from the command line.
  if (serialSource == "records" && args.has("--no-records"))
    return ctx.usage("--serial-source records needs the records database; drop --no-records");

  QFwUpdateData data;
  data.serial_from_records = serialSource == "records";
  ToolSettingsData& s = data.settings;
  s.setSteps(steps);
  if (args.has("--parallel")) s.UpdateSettings |= kRunParallel;
  // --golden acts twice: its presence sets the mode bit here, and its value becomes FwGoldenBinSel
  // below.
  if (args.has("--golden")) s.UpdateSettings |= kRunGolden;
  if (args.has("--rewrite-all")) s.UpdateSettings |= kRunRewriteAll;
  if (args.has("--increment-serial")) s.PGSettings |= kPgIncrementSerial;
  if (args.has("--efuse-uuid")) s.PGSettings |= kPgEfuseUuid;
  if (args.has("--force-usb2")) s.PGSettings |= kPgForceUsb2;
  if (args.has("--csv")) s.CSV |= kCsvGenerate;
  // CfgSel and FwFlashBinSel must both be set before loadConfPanelValues is called below, since it
  // takes the two of them.
  s.CfgSel = q(args.option("--cfg"));
  s.FwFlashBinSel = q(args.option("--fw"));
  s.FwGoldenBinSel = q(args.option("--golden"));
  s.IsoSel = q(args.option("--iso"));
  s.ImgSel = q(args.option("--img"));
  s.PreloadSel = q(args.option("--preload"));
  // These three get their defaults even when no format step is selected. The help text repeats the
  // defaults, so change them together.
  s.DiskPartition = q(args.option("--partition", "GPT"));
  s.DiskFormat = q(args.option("--fs", "exFAT"));
  s.DiskVolLabel = q(args.option("--label", "My USB"));
  // A configuration file that cannot be read fails each device's run at
  // its configuration page step, with the file named.
  if (!s.CfgSel.isEmpty()) (void)loadConfPanelValues(s.CfgSel, s.FwFlashBinSel, &data.panel);

  // The records database is opened before anything is written: one that
  // was named and cannot be used stops the run here.
  std::shared_ptr<records::RunRecorder> recorder;
  // An error ends the command, while a warning is printed and the run goes on. The pointer is
  // tested again before setRecorder, so a null recorder just leaves the controller without one.
  if (!args.has("--no-records")) {
    std::string warning;
    recorder = records::openForRun(target, data.serial_from_records, &error, &warning);
    if (!error.empty()) return ctx.fail(error);
    if (!warning.empty()) ctx.err() << "batchline-cli: warning: " << warning << "\n";
  }

  // The preload step's boot switch waits for a volume announcement.
  Announcements announcements((steps & kStepPreload) ? 7 : 3);
  // The search has to come before the selection, because selectRunDevices picks from the list it
  // fills.
  announcements.searchNow();
  Dlist::list& found = announcements.hotplug().deviceList();
  // Holds pointers to device records, not copies. They are used down to the final table, so
  // announcements must live until this function returns.
  Dlist::DLIST_SEL selection;
  // The two refusals differ in exit status: a name that is no bridge is a failure (1), one bridge
  // named twice is a command line mistake (2).
  switch (selectRunDevices(found, ctx.options().devices, &selection, &error)) {
    case RunSelection::NotABridge: return ctx.fail(error);
    case RunSelection::NamedTwice: return ctx.usage(error);
    case RunSelection::Ok: break;
  }
  // Without this stop an empty selection would leave allPassed at its initial true, and the
  // command would report success with nothing done.
  if (selection.empty()) return ctx.fail("no bridge of the family found");

  // The device table of the window, without the window.
  QStandardItemModel model;
  // Leads from a table cell back to the index of its device in selection, which is also its row in
  // the monitor and its place in names.
  std::map<QStandardItem*, size_t> rowOf;
  std::vector<std::string> names;
  // The model owns the cells after appendRow, and the device records keep plain pointers to them.
  // The model is declared before the controller, so it is destroyed after it and the cells outlast
  // the controller.
  for (size_t i = 0; i < selection.size(); ++i) {
    QList<QStandardItem*> row;
    for (int column = 0; column < 4; ++column) row << new QStandardItem();
    model.appendRow(row);
    for (int column = 0; column < 4; ++column) selection[i]->setUserData(Dlist::KEY_TABLE_ITEM + column, row[column]);
    // Only the cells of columns 1 and 2 are entered, so a change to a cell of column 0 or 3 finds
    // no row.
    rowOf[row[1]] = rowOf[row[2]] = i;
    // The path is copied before the run because a restarted bridge can come back under another
    // one. The copy names the device in the monitor and in the row for a device without a result.
    names.push_back(selection[i]->userDataString(Dlist::KEY_DEVICE_PATH));
  }
  const bool json = args.has("--json");
  // With --json the live lines go to the error stream, so the output stream carries nothing but
  // the JSON object.
  std::ostream& live = json ? ctx.err() : ctx.out();
  // A stream does not tell its descriptor, so its address is compared with std::cout (1) and
  // std::cerr (2). Any other stream counts as no terminal.
  const bool terminal = &live == &std::cout ? ::isatty(1) : (&live == &std::cerr && ::isatty(2));
  RunMonitor monitor(live, terminal, names);

  QFwUpdate controller;
  controller.setRestartWaitSeconds(static_cast<int>(restartTimeout));
  if (recorder) controller.setRecorder(recorder, runBase(target));
  // Forwards each arrival to the controller, so that it can learn of a bridge returning from its
  // restart. Like the connections below, it has to be made before the run starts.
  QObject::connect(&announcements.hotplug(), &ENUM_DEVICE::send_Device_Arrival, &controller,
                   &QFwUpdate::RECEIVE_Device_Arrival);
  QObject::connect(&controller, &QFwUpdate::Table_item_changed, [&](QStandardItem* item, int role, QVariant value) {
    item->setData(value, role);
    // The count test matters: rowOf[item] alone would insert an unknown cell with row 0 and credit
    // its changes to the first device. Unknown cells get SIZE_MAX instead.
    const size_t row = rowOf.count(item) ? rowOf[item] : SIZE_MAX;
    if (role == Qt::DisplayRole) monitor.status(row, value.toString());
    if (role == kRoleProgressMax) monitor.maximum(row, value.toLongLong());
    if (role == kRoleProgressValue) monitor.progress(row, value.toLongLong());
    // An invalid value becomes -1, which keeps "not waiting" apart from a wait with 0 seconds
    // left.
    if (role == kRoleBridgeWaitSeconds) monitor.bridgeWait(row, value.isValid() ? value.toInt() : -1);
  });
  // Keyed by the address of the device record, the same pointer that selection holds, because the
  // path may change during the run. A second result for one record replaces the first.
  std::map<const void*, DeviceRunResult> results;
  QObject::connect(&controller, &QFwUpdate::Device_result, [&](DeviceRunResult r) { results[r.record] = r; });
  QEventLoop loop;
  QObject::connect(&controller, &QFwUpdate::send_qfwupdate_finished, &loop, &QEventLoop::quit);
  // Killing the process in the middle of a flash write would leave that
  // bridge half-written: the first interrupt cancels the run as the
  // window's close does, and the table still comes out.
  InterruptWatch interrupt([&](int) {
    ctx.err() << "interrupted: each device finishes the step it is in, the rest end as FAIL \"cancelled\"; "
                 "interrupt again to stop at once\n";
    ctx.err().flush();
    // Only cancels and returns; it does not quit the loop. The loop still ends through the
    // controller's finished signal, so the devices can complete their current step first.
    controller.Cancel_FwUpdate();
  });
  // Recorder, restart wait, signal connections and interrupt handler must all be in place by now,
  // because signals can arrive from here on.
  controller.Start_FwUpdate_Thread(selection, data);
  loop.exec();
  // Handles events still queued when the loop quit, so that a late status or result arrives before
  // the monitor is closed and the results are read.
  QCoreApplication::processEvents();
  monitor.finish();

  std::vector<ReportRow> ordered;
  bool allPassed = true;
  // Walks the selection and not the results, so the report keeps the selection's order even when
  // --parallel lets devices finish in another, and a device without a result still gets a row.
  for (size_t i = 0; i < selection.size(); ++i) {
    DeviceRunResult r;
    // A bridge that came back under another number reports under the path
    // it had then.
    const auto it = results.find(selection[i]);
    if (it != results.end()) {
      r = it->second;
    } else {
      r.devicePath = q(names[i]);
      r.step = "inputs";
      r.reason = q(names[i]) + ": no step ran (nothing selected to do)";
    }
    allPassed = allPassed && r.pass;
    // Both name columns are worked out after the run, from the record as it stands then, while the
    // no-result row above uses the path copied before it.
    ordered.push_back({r, socketColumn(*selection[i]), linuxNamesColumn(*selection[i])});
  }
  if (json) {
    ctx.out() << jsonReport(ordered, allPassed) << "\n";
  } else {
    printTable(ctx.out(), ordered);
  }
  return allPassed ? kExitOk : kExitFailed;
}

// Needs only the host, not an opened device: the command searches for its bridges itself and may
// run several, so ctx.device() plays no part in it.
const CommandRegistrar kRun{
    {"run",
     "--steps fw,pg,iso,format,mbr,preload [--cfg FILE] [--fw FILE] [--golden FILE] [--iso FILE] "
     "[--img FILE] [--preload DIR] [--parallel] [--increment-serial] [--efuse-uuid] [--force-usb2] "
     "[--partition GPT|MBR] [--fs exFAT|NTFS|FAT32] [--label TEXT] [--csv] [--json] [--restart-timeout S] "
     "[--serial-source cfg|records] [--no-records] [--rewrite-all]",
     "A production run over the bridges named by --device (default: every bridge found), the "
     "selected steps in their fixed order, one device after another or with --parallel all at once. "
     "--device takes any name of a bridge's disk or CD-ROM (see the global --device); naming one bridge twice "
     "(also by its disk and its CD-ROM, or by its path and its socket) is a usage error. With --parallel, bridges the run cannot tell apart when they come back "
     "from a restart (the same IC id and no track id, or the same track id) end as FAIL, step "
     "\"parallel run\", naming each other, and nothing is written to them. "
     "--golden FILE selects golden binary mode with that golden image. The preload step needs --preload "
     "DIR; it copies the folder's files and subfolders (links, FIFOs and sockets are left out and logged), "
     "then flushes the volume and unmounts it when this program mounted it (by the format step). "
     "The firmware and CD-ROM steps read each piece's flash range first and leave out the pieces the flash "
     "already holds (a re-run of a programmed unit only reads); a bridge that already runs the normal image from "
     "its flash (its version, boot block and every piece), and with --golden holds the golden image there too, "
     "is left as it is, without a restart. --rewrite-all "
     "switches and writes and verifies every piece. "
     "--csv writes one log per device "
     "in csv_log/ of the working directory: <serial>.csv named after the serial the run wrote onto its "
     "page (as the page carries it, without the + and 0x markers of the file), else a new "
     "no-serial_<ic-id or track-id>_<time>.csv that no other log has. --restart-timeout: seconds a "
     "restarted bridge may take to come back (default 30). While it runs: one live line per device (status, percent, MB/s, time "
     "left) on a terminal, plain progress lines otherwise (on stderr with --json); while a device waits for "
     "its restarted bridge, its line ends with \"waiting for the bridge to return, Ns left\". At the end a "
     "tab-separated table DEVICE, RESULT (PASS/FAIL), SERIAL, FIRMWARE, STEP, REASON, WARNING, SOCKET, "
     "LINUX NAMES, or with --json one object "
     "{\"passed\":bool,\"devices\":[{device,result,serial,firmware,step,reason,warning,socket,linux_names}]}. "
     "SOCKET is the station's socket label of the bridge's USB port, else the port path; LINUX NAMES its "
     "/dev/sgN and /dev/sdX (\"-\" where unknown). "
     "SERIAL is the serial the device's page carries; WARNING names a CSV log that could not be written "
     "(the result stays as it is) or a device record that could not be written, naming the database. "
     "Every run is recorded (see --records; docs/records.md): the run, and each device with its "
     "identities, firmware before and after, serial, result, failing step and reason and each step's time; "
     "recording never changes a result. A records database named by --records or the station's setting "
     "that cannot be used stops the command before any device is touched; the default file that cannot "
     "be used gives a warning. A line server that does not answer: the records go to "
     "batchline-records.sqlite for `records sync`. --no-records: record nothing. --serial-source records "
     "(with --increment-serial): each page's serial is drawn from a counter in the records database, one "
     "transaction per device, so the stations of a line sharing it never hand out a number twice; the "
     "counter is keyed by the serial's shape (text, counter kind and width) and starts after the .cfg's "
     "number; the .cfg's SERIAL line is still rewritten to the number drawn. A device whose number cannot be "
     "drawn (the database unreachable) ends FAIL at the configuration page naming the database; no number is "
     "made up. Default: the station's serial-source setting, else cfg (the .cfg file's own counter). Exit "
     "status 0 only when every device passed. The first SIGINT (Ctrl-C) or SIGTERM cancels the run: "
     "each device finishes the step it is in, its other steps and the devices not yet started end as "
     "FAIL \"cancelled\", and the table still comes out; a second one ends the process at once. Defaults: --partition GPT, --fs exFAT, --label \"My USB\".",
     CommandNeeds::Host, runRun}};

}  // namespace
}  // namespace cli
