/*
 * Runs the production command line tool against simulated benches, one seeded scenario at a time,
 * and checks what it did. prepare() builds the shared inputs once, before the first run(). Each
 * run() works out the pages the tool may write, starts one or two child processes that share the
 * configuration file, then compares device state, report, CSV logs and that file with what was
 * expected. Serials and the file's counter carry over from run to run, so runs must follow one
 * another on one Campaign. Problems go into Figures, and the seed is kept for a replay.
 */
#include "campaign.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>

#include "bridge/fw_image_builder.h"
#include "bridge/pg.h"
#include "child_run.h"
#include "platform/file_lock.h"
#include "protocol/chip_models.h"

namespace soak {
namespace {

constexpr int kModel = 7;
constexpr int kCandidates = 48;  // serials one run (32 bridges) and a second station can hand out

std::vector<std::string> linesOf(const fs::path& path, bool* ok) {
  std::ifstream in(path);
  *ok = bool(in);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Matches by prefix at the start of the line, so an indented SERIAL would count as an ordinary
// line.
bool isSerialLine(const std::string& line) { return line.rfind("SERIAL", 0) == 0; }

// "KX5530+000007" from the SERIAL line.
std::string serialIn(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (!isSerialLine(line)) continue;
    const size_t a = line.find('"');
    // Searching from the end takes everything between the first and last quote; a line with a
    // single quote gives b == a and is passed over.
    const size_t b = line.rfind('"');
    if (a != std::string::npos && b > a) return line.substr(a + 1, b - a - 1);
  }
  return {};
}

// The counter after the last '+', advanced by `step`, keeping its width.
std::string advanced(const std::string& serial, int step) {
  const size_t plus = serial.rfind('+');
  if (plus == std::string::npos) return {};
  const std::string digits = serial.substr(plus + 1);
  // Leading zeros are lost in the number and put back below: "KX5530+000099" with step 1 gives
  // 100, then "KX5530+000100". A counter that outgrows its width simply gets longer.
  std::string next = std::to_string(std::stoll(digits) + step);
  if (next.size() < digits.size()) next.insert(0, digits.size() - next.size(), '0');
  return serial.substr(0, plus + 1) + next;
}

// The serial as a device's page carries it: the file's "+" markers removed.
std::string pageForm(std::string serial) {
  // "KX5530+000007" becomes "KX5530000007", the form in which expected pages, device findings and
  // report lines are compared.
  serial.erase(std::remove(serial.begin(), serial.end(), '+'), serial.end());
  return serial;
}

// The counter as a number, so that serials compare by value whatever their width; -1 when there is
// no '+'.
int64_t counterOf(const std::string& serial) {
  const size_t plus = serial.rfind('+');
  return plus == std::string::npos ? -1 : std::stoll(serial.substr(plus + 1));
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

void Figures::print(std::ostream& out) const {
  out << "runs                               " << runs << "\n"
      << "devices                            " << devices << "\n"
      << "  PASS                             " << passed << "\n"
      << "  FAIL                             " << failed << "\n"
      << "  not recognised, so not run       " << notRecognised << "\n"
      << "duplicate track ids in a run       " << duplicateTrackIds << "\n"
      << "faults injected\n";
  // Pads each kind to 50 columns; a name of 50 characters or more still gets one space before its
  // count.
  for (const auto& [kind, n] : faults)
    out << "  " << kind << std::string(kind.size() < 50 ? 50 - kind.size() : 1, ' ') << n << "\n";
  out << "crashes                            " << crashes << "\n"
      << "hangs                              " << hangs << "\n"
      << "duplicate serial numbers           " << duplicateSerials << "\n"
      << "truncated or lost cfg files        " << badCfgFiles << "\n"
      << "PASS on a device not as programmed " << passNotProgrammed << "\n"
      << "FAIL without device and step       " << failWithoutReason << "\n"
      << "CSV logs lost or failed unwarned   " << csvLost << "\n"
      << "seconds                            " << int(seconds) << "\n";
  for (uint64_t seed : badSeeds) out << "replay: scripts/soak.sh --seed " << seed << "\n";
}

Campaign::Campaign(fs::path folder, double timeoutSeconds, bool keepAll, uint64_t serialStart)
    : folder_(std::move(folder)), timeout_(timeoutSeconds), keepAll_(keepAll), serialStart_(serialStart) {}

// Builds the inputs that every run shares: preload tree, configuration file, firmware image and
// disk image. The bytes of both images also stay in memory, because expectedFor() hands them to
// the checker for comparison with the devices.
bool Campaign::prepare(std::string* error) {
  fs::create_directories(folder_ / "preload" / "docs");
  std::ofstream(folder_ / "preload" / "readme.txt") << "soak preload\n";
  std::ofstream(folder_ / "preload" / "docs" / "guide.txt") << std::string(9000, 'g');
  cfg_ = folder_ / "line.cfg";
  {
    bool read = false;
    const std::vector<std::string> sample = linesOf(fs::path(BATCHLINE_SOURCE_DIR) / "configure" / "KX5530.cfg", &read);
    std::string counter = std::to_string(serialStart_);
    // Pads to six digits, so a start of 42 becomes "000042"; a longer counter is left as it is.
    counter.insert(0, counter.size() < 6 ? 6 - counter.size() : 0, '0');
    std::ofstream out(cfg_);
    for (const std::string& line : sample) out << (isSerialLine(line) ? "SERIAL = \"KX5530+" + counter + "\"" : line) << "\n";
  }
  // One advance puts the file in the form the tool writes it in; every
  // later run must leave it in that form.
  if (PG().write_inc_serial_str(cfg_.string(), 1) != 0) {
    *error = cfg_.string() + ": cannot advance the serial";
    return false;
  }
  // The template is taken after the advance, so cfgProblem() compares later files with the form
  // the tool itself writes.
  bool ok = false;
  for (const std::string& line : linesOf(cfg_, &ok))
    if (!isSerialLine(line)) cfgTemplate_.push_back(line);

  FwImageRecipe recipe;
  recipe.chipCode = protocol::kSeriesChipCode[protocol::findChipModel(kModel)->series];
  recipe.major = 2;
  recipe.minor = 5;
  recipe.patch = 9;
  // The payload comes from a fixed pattern, so a replayed seed programs the same bytes as the
  // first time.
  imageBytes_ = buildFwImage(recipe, patternPayload(64 * 1024 - 2048, 7));
  image_ = folder_ / "normal.bin";
  writeBytes(image_, imageBytes_);
  mbrBytes_ = patternPayload(32 * 1024, 11);
  mbrImage_ = folder_ / "disk.img";
  writeBytes(mbrImage_, mbrBytes_);
  preload_ = folder_ / "preload";
  return true;
}

// Builds what the devices may hold after a run. The tool hands out serials in an order that
// depends on timing, so no device is tied to one serial; instead each candidate counter gets its
// encoded page, and a device is right when it holds one of them. Must be called before the tool
// starts, while the file still has the serial of serialBefore.
Expected Campaign::expectedFor(const Scenario& s, const std::string& serialBefore) const {
  Expected e;
  e.image = imageBytes_;
  e.format = s.format;
  if (s.preload) e.preload = preload_;
  if (s.mbr) e.mbrImage = mbrBytes_;
  bool ok = false;
  std::vector<std::string> lines = linesOf(cfg_, &ok);
  // The process id keeps campaigns that share a folder from overwriting each other's scratch file.
  const fs::path scratch = folder_ / ("candidate-" + std::to_string(::getpid()) + ".cfg");
  // Candidates start one past the file's serial: from "KX5530+000100" they run from 000101 to
  // 000148. A run with more devices than kCandidates would see good pages judged as foreign.
  for (int k = 1; k <= kCandidates; ++k) {
    const std::string serial = advanced(serialBefore, k);
    std::ofstream out(scratch);
    for (const std::string& line : lines) out << (isSerialLine(line) ? "SERIAL = \"" + serial + "\"" : line) << "\n";
    // Closed here so that the encoder below reads the complete file.
    out.close();
    std::vector<uint8_t> page(2048, 0);
    // The 2, 5, 9 repeat the major, minor and patch of the recipe in prepare(), so change both
    // places together. A serial that cannot be encoded gets no entry.
    if (PG().PGParam_Encode_Buf(scratch.string(), page.data(), 2048, 2, 5, 9) == 0)
      e.pages[pageForm(serial)] = page;
  }
  fs::remove(scratch);
  return e;
}

std::vector<std::string> Campaign::cliArgs(const Scenario& s, const fs::path& runDir) const {
  std::vector<std::string> a = {"--bench", (runDir / "bench.json").string(), "--sim-state", (runDir / "state").string(),
                                "run", "--steps", s.steps(), "--fw", image_.string(), "--cfg", cfg_.string(),
                                "--increment-serial", "--csv", "--json", "--restart-timeout", "1"};
  if (s.parallel) a.push_back("--parallel");
  // Goes to the front, ahead of the "run" subcommand, where --bench and --sim-state stand too; the
  // options below belong after it.
  if (trace_) a.insert(a.begin(), "--trace");
  if (s.preload) a.insert(a.end(), {"--preload", preload_.string()});
  if (s.mbr) a.insert(a.end(), {"--img", mbrImage_.string()});
  return a;
}

// Returns an empty string for a good file, otherwise the first problem found. The checks go from
// coarse to fine: file readable, other lines intact and in order, serial present, serial not
// behind.
std::string Campaign::cfgProblem(const std::string& highest) const {
  bool ok = false;
  const std::vector<std::string> lines = linesOf(cfg_, &ok);
  if (!ok) return cfg_.string() + ": lost";
  std::vector<std::string> rest;
  for (const std::string& line : lines)
    if (!isSerialLine(line)) rest.push_back(line);
  if (rest != cfgTemplate_) return cfg_.string() + ": lines other than SERIAL changed or lost";
  const std::string serial = serialIn(lines);
  if (serial.empty() || counterOf(serial) < 0) return cfg_.string() + ": SERIAL lost";
  // Being ahead is accepted, since a serial may be taken for a device that then fails; being
  // behind would hand out the same serial again.
  if (!highest.empty() && counterOf(serial) < counterOf(highest))
    return cfg_.string() + ": SERIAL " + serial + " is behind " + highest + " already handed out";
  return {};
}

namespace {

// Empty when every device of the report left a log of its own in `folder`
// or, only on a full disk, warns that its log was not written.
std::string csvProblem(const fs::path& folder, const std::vector<ReportLine>& lines, bool csvFull) {
  // Symbolic links are left out of the count, because run() plants links to /dev/full under the
  // log names to imitate a full disk.
  int logs = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec) && !it->is_symlink(ec) && it->path().extension() == ".csv") ++logs;
  int warned = 0;
  for (const ReportLine& line : lines) {
    if (line.warning.empty()) continue;
    ++warned;
    if (!csvFull) return "CSV warning without a full disk: " + line.device + ": " + line.warning;
    if (line.warning.find("csv_log/") == std::string::npos) return "CSV warning names no file: " + line.warning;
  }
  // The sum must match exactly: 8 devices with 6 logs and 2 warnings pass, while 7 logs and no
  // warning mean that a log was lost.
  if (logs + warned != int(lines.size()))
    return folder.string() + ": " + std::to_string(logs) + " logs and " + std::to_string(warned) + " warnings for " +
           std::to_string(lines.size()) + " devices";
  return {};
}

}  // namespace

// Plays one seed from start to finish. The setup must be complete before the children start, and
// they must have ended before anything is judged, because the checks read the files they leave
// behind.
void Campaign::run(uint64_t seed, Figures* figures) {
  const auto started = std::chrono::steady_clock::now();
  const Scenario s = drawScenario(seed);
  const fs::path dir = folder_ / ("run-" + std::to_string(seed));
  // A folder kept from an earlier run of the same seed would mix old device state and logs into
  // this one.
  fs::remove_all(dir);
  fs::create_directories(dir / "state");
  // The relative image path leads from the run's folder up to normal.bin in the campaign folder.
  std::ofstream(dir / "bench.json") << s.benchJson(true, s.bridges, s.programmed ? "../normal.bin" : "");
  // Each volume starts with an old file, so a format that was reported but not done shows up as a
  // leftover.
  if (s.format) {
    for (int i = 1; i <= s.bridges; ++i) {
      fs::create_directories(dir / "state" / "volumes" / ("bridge" + std::to_string(i)));
      std::ofstream(dir / "state" / "volumes" / ("bridge" + std::to_string(i)) / "stale.txt") << "old";
    }
  }
  bool ok = false;
  // Read before any child starts, as the tool advances the serial in this file while it runs.
  const std::string serialBefore = serialIn(linesOf(cfg_, &ok));
  const Expected expected = expectedFor(s, serialBefore);
  if (s.csvFull) {
    // The log folder's disk is full: every file the run can write there
    // is a name on a device that takes no more bytes.
    fs::create_directories(dir / "csv_log");
    // Writes to /dev/full fail with "no space left". Links are made for every candidate serial,
    // since it is not known beforehand which ones the devices will get.
    for (const auto& [serial, page] : expected.pages) fs::create_symlink("/dev/full", dir / "csv_log" / (serial + ".csv"));
  }
  std::vector<std::string> problems;
  pid_t locker = -1;
  if (s.cfgLocked) {
    // Another process holds the file's lock while the run starts (a
    // station advancing it, an editor saving it) and lets go later.
    locker = ::fork();
    if (locker == 0) {
      platform::FileLock lock;
      // Holds the lock for 100 to 1499 ms depending on the seed: seed 2900 gives 100 + 100 = 200
      // ms. _exit() then ends the child without running the parent's exit handlers or flushing its
      // copied buffers.
      if (lock.lock(cfg_.string(), 5000, nullptr)) ::usleep(useconds_t(100 + seed % 1400) * 1000);
      ::_exit(0);
    }
  }
  const pid_t main = startCli(cliArgs(s, dir), dir.string(), "");
  pid_t second = -1;
  const fs::path secondDir = dir / "second";
  if (s.secondStation) {
    fs::create_directories(secondDir / "state");
    // Another station's production run on a bench of its own: the same
    // firmware and page steps from the same file, at the same time.
    std::ofstream(secondDir / "bench.json") << s.benchJson(false, s.secondBridges);
    second = startCli({"--bench", (secondDir / "bench.json").string(), "--sim-state", (secondDir / "state").string(),
                       "run", "--steps", "fw,pg", "--fw", image_.string(), "--cfg", cfg_.string(), "--increment-serial",
                       "--parallel", "--csv", "--json", "--restart-timeout", "1"},
                      secondDir.string(), "");
  }
  const ChildResult r = waitChild(main, timeout_);
  if (locker > 0) (void)waitChild(locker, timeout_);
  // Without a second station a made-up clean result stands in, so the loop below needs no special
  // case.
  const ChildResult r2 = second > 0 ? waitChild(second, timeout_) : ChildResult{true, 0, 0, false};
  for (const ChildResult* c : {&r, &r2}) {
    if (c->timedOut) {
      ++figures->hangs;
      problems.push_back("hang: killed after " + std::to_string(int(timeout_)) + " s");
    } else if (!c->exited || c->code > 1) {
      // Exit statuses 0 and 1 both count as a normal end; a higher status or death by a signal is
      // a crash. A timeout is counted as a hang and not as a crash as well.
      ++figures->crashes;
      problems.push_back("crash: " + (c->exited ? "exit status " + std::to_string(c->code)
                                                : "signal " + std::to_string(c->signal)));
    }
  }

  // What each device really is, and what the tool said about it.
  std::set<std::string> runSerials;
  // Judges one station in two passes: first the state of each simulated device, then the tool's
  // report against those findings. Works for both stations, since folder, device count and
  // expectations come in as arguments.
  auto judgeStation = [&](const fs::path& runDir, int count, const Expected& e, bool csvFull) {
    std::vector<DeviceFinding> found;
    std::set<uint32_t> tracks;
    for (int i = 1; i <= count; ++i) {
      found.push_back(judgeDevice(runDir / "state", i, e));
      // A track id of 0 means that none was found. The set is local, so ids must differ within one
      // station's run, while serials are compared across the whole campaign.
      if (found.back().trackId != 0 && !tracks.insert(found.back().trackId).second) {
        ++figures->duplicateTrackIds;
        problems.push_back("duplicate track id on " + (runDir / "state" / ("bridge" + std::to_string(i))).string());
      }
      const std::string& serial = found.back().serial;
      // No known page on the device, so there is no serial to count; a PASS claimed for it is
      // caught below, as no finding matches.
      if (serial.empty()) continue;
      std::ofstream(folder_ / "serials.txt", std::ios::app) << serial << "\n";
      if (!serials_.insert(serial).second) {
        ++figures->duplicateSerials;
        problems.push_back("duplicate serial " + serial + " on " + (runDir / "state" / ("bridge" + std::to_string(i))).string());
      }
      runSerials.insert(serial);
    }
    std::vector<ReportLine> lines;
    if (!readReport(readText(runDir / "out.txt"), &lines)) return;  // counted as a crash or hang
    figures->devices += count;
    // The report has a line for every device the run took; a bridge that
    // the search did not recognise (its answers corrupted) never entered it.
    if (int(lines.size()) < count) figures->notRecognised += count - int(lines.size());
    for (const ReportLine& line : lines) {
      ++(line.result == "PASS" ? figures->passed : figures->failed);
      if (line.result == "PASS") {
        const DeviceFinding* match = nullptr;
        // The serial links a report line to a device, because report names and bridge numbers are
        // not compared. A line without a serial finds no match.
        for (const DeviceFinding& f : found)
          if (!line.serial.empty() && f.serial == line.serial) match = &f;
        if (!match || !match->asProgrammed) {
          ++figures->passNotProgrammed;
          problems.push_back("PASS " + line.device + " serial " + line.serial + ": " +
                             (match ? match->why : "no device carries that serial"));
        }
      } else if (line.step.empty() || line.reason.find("\\\\.\\") == std::string::npos) {
        ++figures->failWithoutReason;
        problems.push_back("FAIL " + line.device + " without device and step: [" + line.step + "] " + line.reason);
      }
    }
    // Every device that ran leaves a log of its own, or its line warns
    // that its log could not be written (only on the full disk).
    const std::string csv = csvProblem(runDir / "csv_log", lines, csvFull);
    if (!csv.empty()) {
      ++figures->csvLost;
      problems.push_back(csv);
    }
  };
  judgeStation(dir, s.bridges, expected, s.csvFull);
  if (s.secondStation) {
    // Format, preload and disk image stay unset, so the checker skips those tests for a station
    // that runs just fw and pg. The page candidates are shared, as both stations draw from one
    // file.
    Expected firmwareAndPage;  // that station's steps
    firmwareAndPage.image = expected.image;
    firmwareAndPage.pages = expected.pages;
    judgeStation(secondDir, s.secondBridges, firmwareAndPage, false);
  }
  std::string highest;
  // Walks upwards, so the last hit is the highest serial found at either station; gaps are fine.
  // If candidates 3 and 5 are on devices, the file must have reached candidate 5.
  for (int k = 1; k <= kCandidates; ++k)
    if (runSerials.count(pageForm(advanced(serialBefore, k)))) highest = advanced(serialBefore, k);
  const std::string cfg = cfgProblem(highest);
  if (!cfg.empty()) {
    ++figures->badCfgFiles;
    problems.push_back(cfg);
  }

  ++figures->runs;
  for (const auto& [kind, n] : s.kindCounts()) figures->faults[kind] += n;
  figures->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The folder of a run with problems is kept for inspection; that of a clean run is deleted
  // unless keepAll_ is set.
  if (!problems.empty()) {
    figures->badSeeds.push_back(seed);
    std::cout << "seed " << seed << " (" << s.bridges << " bridges, steps " << s.steps()
              << (s.parallel ? ", parallel" : ", serial") << (s.secondStation ? ", second station" : "")
              << (s.csvFull ? ", CSV disk full" : "") << (s.cfgLocked ? ", cfg locked" : "") << "):\n";
    for (const std::string& p : problems) std::cout << "  " << p << "\n";
    std::cout << "  replay: scripts/soak.sh --seed " << seed << "\n";
    std::cout.flush();
  } else if (!keepAll_) {
    fs::remove_all(dir);
  }
}

}  // namespace soak
