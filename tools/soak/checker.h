// The campaign's independent judge: after a run it reads what the
// simulator kept in its state folder (flash, parameter window, running
// firmware, shadow MBR, volume folders) and the configuration file on
// disk, and decides what each device really is. The tool's report is read
// only to pair its lines with the devices and to judge its FAIL reasons.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace soak {

namespace fs = std::filesystem;

// What a device of the run was asked to become.
struct Expected {
  std::vector<uint8_t> image;        // firmware at flash offset 0, running; empty: not asked
  bool format = false;               // the volume emptied
  fs::path preload;                  // non-empty: the volume holds exactly this tree
  std::vector<uint8_t> mbrImage;     // non-empty: the shadow MBR starts with it
  // Configuration page bytes for each serial this run could hand out, by
  // the serial as the page carries it.
  std::map<std::string, std::vector<uint8_t>> pages;
};

struct DeviceFinding {
  std::string serial;  // from the page in the parameter window, as the page carries it; empty: none of ours
  uint32_t trackId = 0;  // the track identifier register
  bool asProgrammed = false;
  std::string why;     // what is not as programmed
};

// One bridge's state folder (<state>/bridge<N>) and volume folder.
DeviceFinding judgeDevice(const fs::path& stateDir, int bridgeNumber, const Expected& expected);

// Report lines of `batchline-cli run --json`.
struct ReportLine {
  std::string device, result, serial, step, reason, warning;
};
// False when the text is no report (the run died before printing one).
bool readReport(const std::string& text, std::vector<ReportLine>* lines);

}  // namespace soak
