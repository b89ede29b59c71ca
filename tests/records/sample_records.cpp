/*
 * Builds one filled-in run and the devices that belong to it. A device copies its run id and
 * station from the run passed in, so the run has to be made first. Ids are new on each call, while
 * the other fields are fixed or follow from the arguments.
 */
#include "sample_records.h"

#include "records/record_ids.h"

using records::DeviceRecord;
using records::RunRecord;

RunRecord sampleRun(const std::string& station, int64_t startedMs) {
  RunRecord run;
  run.id = records::newUuid();
  run.station = station;
  run.operatorAccount = "op1";
  run.startedMs = startedMs;
  run.steps = "fw,pg,iso,format,mbr,preload";
  run.mode = "parallel+golden";
  run.inputs = {{"normal image", "/line/fw.bin", std::string(64, 'a')},
                {"golden image", "/line/gdfw/fw.bin", std::string(64, 'b')},
                {"cfg", "/line/KX.cfg", std::string(64, 'c')},
                {"iso", "/line/cd.iso", std::string(64, 'd')},
                {"disk image", "/line/disk.img", std::string(64, 'e')}};
  run.preloadFolder = "preload";
  run.preloadFiles = 3;
  run.preloadBytes = 12345;
  return run;
}

// The path, ids and serial are all derived from `ic`, so two units in one run need different
// values to be told apart. The USB port is the same for all of them.
DeviceRecord sampleDevice(const RunRecord& run, const std::string& ic, bool pass, int64_t endedMs) {
  DeviceRecord d;
  d.id = records::newUuid();
  d.runId = run.id;
  d.station = run.station;
  d.displayName = "Bridge " + ic;
  d.devicePath = "/dev/sd" + ic;
  d.usbPort = "1-2.3";
  d.chipModel = "KX5530B";
  d.chipInterface = "PCIe";
  d.icId = "0x0000" + ic;
  d.trackId = "0x1000" + ic;
  d.efuseUuid = "uuid-" + ic;
  d.fwBefore = "1.0.0";
  d.fwAfter = pass ? "2.1.0" : "1.0.0";
  d.serial = "SN" + ic;
  d.pass = pass;
  if (!pass) {
    d.failedStep = "disk format";
    d.reason = d.devicePath + ": Format disk failed. (code: 31)";
  }
  d.startedMs = endedMs - 60000;
  d.endedMs = endedMs;
  for (const char* step : {"fw", "pg", "iso", "format", "mbr", "preload"}) {
    // A failed unit gets four entries: fw, pg and iso as good, then format as bad, where the loop
    // stops. A passed unit gets six good ones.
    const bool ok = pass || std::string(step) == "fw" || std::string(step) == "pg" || std::string(step) == "iso";
    d.steps.push_back({step, ok, 1000, 4096});
    if (!pass && std::string(step) == "format") break;
  }
  return d;
}
