// batchline-gadget: a simulated bridge served to the host kernel as a USB
// mass storage device through FunctionFS (see docs/vm-test.md).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ffs/ffs_gadget.h"
#include "ffs/udc_binding.h"
#include "src/bridge_unit.h"
#include "src/cdrom_unit.h"
#include "src/lun_table.h"

namespace {

// The defaults quoted here are set elsewhere and must be kept in step: "bridge" and "flash" at the
// top of main, 1000 ms in FfsGadgetOptions.
const char kUsage[] =
    "usage: batchline-gadget --ffs DIR [options]\n"
    "Serves one simulated bridge on the FunctionFS instance mounted at DIR.\n"
    "  --name TEXT            name in log lines and the interface string (default: bridge)\n"
    "  --udc-file PATH        the gadget's configfs UDC attribute: connect at start, disconnect\n"
    "                         and reconnect on a bridge restart, disconnect at exit\n"
    "  --udc NAME             the USB device controller to connect to (e.g. dummy_udc.0)\n"
    "  --model N              row of the chip model table (default 0)\n"
    "  --revision TEXT        INQUIRY product revision (default 2.02)\n"
    "  --boot rom|flash|golden  firmware at power-up (default flash)\n"
    "  --fw-version X.Y.Z     version of the generated firmware image (default 1.0.0)\n"
    "  --cdrom FILE           also present FILE as a CD-ROM drive on logical unit 1\n"
    "  --restart-away-ms N    time off the bus during a restart (default 1000)\n";

// Exit status 2 sets a bad command line apart from the 1 that run() returns when the gadget cannot
// start.
int usage(const std::string& why) {
  std::fprintf(stderr, "batchline-gadget: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// A signal handler has no object at hand, hence the static stop(), which sets a flag and wakes the
// blocked threads.
void onStop(int) { gadget::FfsGadget::stop(); }

}  // namespace

int main(int argc, char** argv) {
  gadget::FfsGadgetOptions options;
  options.name = "bridge";
  sim::BridgeConfig config;
  config.bootMode = "flash";
  std::string udcFile, udcName, cdromFile;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Tested before the value check below, as this is the one option that takes no value.
    if (flag == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc) return usage(flag + " needs a value");
    // The next argument is taken as it is, even when it looks like an option: "--name --udc" sets
    // the name to "--udc".
    const std::string value = argv[++i];
    if (flag == "--ffs") {
      options.ffsDir = value;
    } else if (flag == "--name") {
      options.name = value;
    } else if (flag == "--udc-file") {
      udcFile = value;
    } else if (flag == "--udc") {
      udcName = value;
    } else if (flag == "--model") {
      config.modelId = std::atoi(value.c_str());
    } else if (flag == "--revision") {
      config.productRevision = value;
    } else if (flag == "--boot") {
      config.bootMode = value;
    } else if (flag == "--fw-version") {
      config.fwVersion = value;
    } else if (flag == "--cdrom") {
      cdromFile = value;
    } else if (flag == "--restart-away-ms") {
      options.restartAwayMs = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
    } else {
      return usage("unknown option " + flag);
    }
  }
  if (options.ffsDir.empty()) return usage("--ffs is required");
  // Both or neither. With neither, UdcBinding is unmanaged and connecting is left to whoever set
  // the gadget up.
  if (udcFile.empty() != udcName.empty()) return usage("--udc-file and --udc go together");
  // Copied only after the loop, since --name may stand anywhere on the command line.
  config.name = options.name;

  sim::Bridge bridge(config);
  gadget::LunTable units;
  // Added first, ahead of the CD-ROM, to match the numbering promised elsewhere: the bridge is
  // logical unit 0 and the CD-ROM unit 1.
  units.add(std::make_unique<gadget::BridgeUnit>(bridge));
  if (!cdromFile.empty()) {
    std::ifstream in(cdromFile, std::ios::binary);
    if (!in) return usage("cannot read the CD-ROM image " + cdromFile);
    // The whole image is held in memory. The extra parentheses keep the line from being parsed as
    // a function declaration.
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    units.add(std::make_unique<gadget::CdromUnit>(bridge, std::move(image)));
  }
  gadget::UdcBinding udc(udcFile, udcName);
  // No SA_RESTART is set, so a signal taken by the control thread itself ends its blocking ep0
  // read with EINTR and the loop sees the stop flag. stop() relies on this, as it does not signal
  // the thread it runs on. A signal arriving before run() is not lost either, because the flag
  // stays set.
  struct sigaction stop {};
  stop.sa_handler = onStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  // Holds references to bridge, units and udc, so it is declared after them and destroyed before
  // them.
  gadget::FfsGadget gadget(options, bridge, units, udc);
  return gadget.run();
}
