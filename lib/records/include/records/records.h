// What a production run leaves behind: one run and one row per device.
// Times are milliseconds since the epoch (UTC).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace records {

struct InputFile {
  std::string role;    // "normal image", "golden image", "cfg", "iso", "disk image"
  std::string path;
  std::string sha256;  // lower-case hex; empty when the file could not be read
};

struct RunRecord {
  std::string id;  // a UUID
  std::string station;
  std::string operatorAccount;
  int64_t startedMs = 0;
  int64_t endedMs = 0;  // 0 while the run goes on
  std::string steps;    // "fw,pg,..."
  std::string mode;     // "parallel" or "serial", "+golden" when golden
  std::vector<InputFile> inputs;
  std::string preloadFolder;
  int64_t preloadFiles = 0;
  int64_t preloadBytes = 0;
};

struct StepRecord {
  std::string step;  // "fw", "pg", ...
  bool ok = false;
  int64_t ms = 0;
  int64_t bytes = 0;
};

struct DeviceRecord {
  std::string id;  // a UUID
  std::string runId;
  std::string station;
  std::string displayName;
  std::string devicePath;
  std::string usbPort;
  std::string chipModel;
  std::string chipInterface;
  std::string icId;     // "0x0000ABCD"; empty when the eFuse holds none
  std::string trackId;  // "0x..."
  std::string efuseUuid;  // when this run wrote one
  std::string fwBefore;
  std::string fwAfter;
  std::string serial;
  bool pass = false;
  std::string failedStep;
  std::string reason;
  int64_t startedMs = 0;
  int64_t endedMs = 0;
  std::vector<StepRecord> steps;
  int attempt = 0;  // filled in by the store: 1 for a unit's first record
};

// What names one unit across its runs: its IC id, else its track id,
// else its serial number, else the record itself.
std::string unitKey(const DeviceRecord& device);

}  // namespace records
