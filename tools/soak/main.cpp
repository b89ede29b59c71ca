// batchline-soak: the fault-injection campaign. Each run draws its bench,
// faults and steps from its seed, runs batchline-cli on it in a child
// process and judges every device from the simulator's state folder.
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>

#include "campaign.h"

namespace {

constexpr const char* kUsage =
    "usage: batchline-soak [--runs N] [--first-seed S] [--seed S] [--out DIR] [--timeout SECONDS] [--keep]\n"
    "  --runs N         runs with seeds S, S+1, ... (default 20)\n"
    "  --first-seed S   the first seed (default 1)\n"
    "  --seed S         exactly one run with seed S (a replay), its folder kept\n"
    "  --out DIR        campaign folder (default: a new folder under /tmp)\n"
    "  --timeout S      a run still going after S seconds is a hang (default 120)\n"
    "  --trace          trace every request of each run into its folder's err.txt\n"
    "  --keep           keep every run's folder (by default only runs with problems)\n"
    "  --serial-start N the configuration file's serial counter starts at N (default 1); campaigns\n"
    "                   run side by side take ranges of their own; every serial found on a device\n"
    "                   is listed in DIR/serials.txt\n"
    "Exit status 0 when crashes, hangs, duplicate serials, bad cfg files, PASS on a device\n"
    "not as programmed, FAIL without device and step and CSV logs lost or failed without a\n"
    "warning are all 0.\n";

// Accepts the text only when strtoull consumed at least one character and stopped at its end, so
// "12" passes while "12x" and the empty string do not. The value is overwritten even on failure;
// main then ends with the usage text.
bool number(const char* text, uint64_t* value) {
  char* end = nullptr;
  *value = std::strtoull(text, &end, 10);
  return end && *end == '\0' && end != text;
}

}  // namespace

// Returns 0 for a campaign without counted problems, 1 when there were some or when the folder
// could not be prepared, and 2 for a bad command line.
int main(int argc, char** argv) {
  uint64_t runs = 20, first = 1, timeout = 120, serialStart = 1;
  bool keep = false, trace = false;
  std::string out = "/tmp/batchline-soak-" + std::to_string(::getpid());
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    // The order of the conditions matters: i moves on only after the name matched and a value is
    // there. When the value is no number, a still holds the option's name, so no later branch
    // takes it and the loop ends at the usage text.
    if (a == "--runs" && hasValue && number(argv[++i], &runs)) continue;
    if (a == "--first-seed" && hasValue && number(argv[++i], &first)) continue;
    if (a == "--seed" && hasValue && number(argv[++i], &first)) {
      runs = 1;
      keep = true;
      continue;
    }
    if (a == "--serial-start" && hasValue && number(argv[++i], &serialStart)) continue;
    if (a == "--timeout" && hasValue && number(argv[++i], &timeout)) continue;
    if (a == "--out" && hasValue) {
      out = argv[++i];
      continue;
    }
    if (a == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (a == "--trace") {
      trace = true;
      continue;
    }
    if (a == "--keep") {
      keep = true;
      continue;
    }
    std::cerr << kUsage;
    return 2;
  }
  soak::Campaign campaign(out, double(timeout), keep, serialStart);
  if (trace) campaign.traceRequests();
  std::string error;
  if (!campaign.prepare(&error)) {
    std::cerr << "batchline-soak: " << error << "\n";
    return 1;
  }
  std::cout << "campaign folder " << out << "\n";
  soak::Figures figures;
  // Seeds are consecutive: a first seed of 5 with 3 runs gives 5, 6 and 7. All runs add to the
  // same figures, so the exit status judges the whole campaign.
  for (uint64_t seed = first; seed < first + runs; ++seed) {
    campaign.run(seed, &figures);
    if (figures.runs % 50 == 0) std::cerr << "batchline-soak: " << figures.runs << " runs\n";
  }
  figures.print(std::cout);
  // One nonzero count is enough for exit status 1. A new figure that should fail the campaign has
  // to join this sum, and the usage text lists the same conditions.
  const bool clean = figures.crashes + figures.hangs + figures.duplicateSerials + figures.badCfgFiles +
                         figures.passNotProgrammed + figures.failWithoutReason + figures.csvLost ==
                     0;
  return clean ? 0 : 1;
}
