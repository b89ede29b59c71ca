// The bridge served on FunctionFS: one thread answers control requests on
// ep0 (GET MAX LUN, bulk-only mass storage reset, enable and disable
// events), another moves the bulk-only transport over ep1 (in) and ep2
// (out). A reset or a disconnect interrupts whatever bulk transfer is
// pending and the transport starts over from the next CBW. When the bridge
// asks for a restart, the gadget disconnects from the host, restarts the
// bridge and connects again.
#pragma once

#include <cstdint>
#include <string>

#include "../src/bulk_only_transport.h"
#include "sim/bridge.h"
#include "udc_binding.h"

namespace gadget {

struct FfsGadgetOptions {
  std::string ffsDir;        // where this function's functionfs is mounted
  std::string name;          // for the log lines
  uint32_t restartAwayMs = 1000;  // time off the bus during a restart
};

class FfsGadget {
 public:
  FfsGadget(const FfsGadgetOptions& options, sim::Bridge& bridge, LogicalUnits& units,
            UdcBinding& udc);
  ~FfsGadget();

  // Writes the descriptors, connects, and serves until stop() (from a
  // signal handler) or a fatal error. Returns the process exit status.
  int run();
  static void stop();

 private:
  bool openEndpoints(std::string* error);
  void controlLoop();
  void bulkLoop();
  bool bulkStep();
  void restartBridge();
  void requestReset(const char* why);
  void log(const std::string& text) const;

  FfsGadgetOptions options_;
  sim::Bridge& bridge_;
  LogicalUnits& units_;
  UdcBinding& udc_;
  BulkOnlyTransport transport_;
  int ep0_ = -1;
  int in_ = -1;
  int out_ = -1;
};

}  // namespace gadget
