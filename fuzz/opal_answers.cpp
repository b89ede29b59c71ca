// The Opal steps on a bridge that answers anything: the drive facts
// (discovery, identify, properties, MSID), the MSID check, the MBR clean
// and a small MBR image write, every answer's bytes, status and sense taken
// from the input (see hostile_host.h). The library must stay inside its
// buffers and end; a failure must come with a reason.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/dhandle.h"
#include "hostile_host.h"
#include "opal/mbr_image_write.h"
#include "opal/opal_sed.h"
#include "opal/opal_sed_p.h"
#include "scratch.h"

namespace {

std::string& imagePath() {
  static std::string path;
  return path;
}

void opalSteps(dHandle& device) {
  {
    OpalSed opal;
    bool enabled = false, msidOk = false;
    (void)opal.mbr_isEnabled(device, &enabled, &msidOk);
    bool changed = false;
    (void)clean_mbr_if_enabled(opal, device, &changed);
  }
  std::string error;
  int32_t methodStatus = 0;
  const int32_t status = write_mbr_image(device, imagePath(), nullptr, &error, &methodStatus);
  if (status != 0 && error.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::freopen("/dev/null", "w", stdout);  // the library's log lines
  HostileHost& host = installHostileHost();
  // Three chunks' worth at the smallest transfer size.
  imagePath() = fuzzScratch() + "/mbr.img";
  writeFuzzFile(imagePath(), std::string(3 * 4096 + 100, 'M'));
  if (!seeding()) return 0;
  // Seeds: what each bridge of the default bench answers (one has an Opal
  // drive as delivered; the MBR write leaves it taken over, so the second
  // round answers for a drive with shadowing on).
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < host.bridgeCount(); ++i) {
      host.record();
      dHandle device;
      if (device.open(host.bridgePath(i).c_str()) != 0) continue;
      opalSteps(device);
      (void)device.close();
      writeSeed("bridge-" + std::to_string(i) + "-" + std::to_string(round), host.recorded());
    }
  }
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HostileHost& host = installHostileHost();
  host.answerWith(data, size);
  dHandle device;
  if (device.open(host.bridgePath().c_str()) != 0) std::abort();
  opalSteps(device);
  (void)device.close();
  return 0;
}
