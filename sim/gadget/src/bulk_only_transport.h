// The device side of USB mass storage bulk-only transport as a state
// machine without any I/O: the caller asks next() what the bulk endpoints
// must do, does it, and reports back with received() or done(). Tests
// drive it with byte streams; the FunctionFS gadget drives it with its
// endpoint files.
//
// The thirteen cases of host and device expectations are resolved the way
// bulk-only transport prescribes: a shorter device answer ends with a stall
// of bulk-in and a residue; surplus host data is accepted and discarded
// with a residue; contradicting directions or a host expecting less than
// the device means a phase error. An invalid or meaningless CBW stalls
// both pipes until the host's bulk-only mass storage reset.
#pragma once

#include <cstdint>
#include <vector>

#include "bot_wrappers.h"
#include "logical_units.h"

namespace gadget {

class BulkOnlyTransport {
 public:
  enum class Step {
    Receive,   // read up to `length` bytes from bulk-out (a shorter read ends the transfer)
    Send,      // write `length` bytes at `data` to bulk-in
    HaltIn,    // stall bulk-in
    HaltOut,   // stall bulk-out
    HaltBoth,  // stall both: the CBW was not valid or not meaningful
  };
  struct Next {
    Step step = Step::Receive;
    uint32_t length = 0;
    const uint8_t* data = nullptr;
  };

  // Largest data phase the device takes on; a CBW beyond it is a phase error.
  static constexpr uint32_t kMaxTransfer = 16u << 20;
  // Reads of a data-out phase are cut into pieces of this size.
  static constexpr uint32_t kReceiveChunk = 64u << 10;

  explicit BulkOnlyTransport(LogicalUnits& units);

  Next next() const;
  // A Receive step's result: `length` bytes arrived (0 for a zero-length packet).
  void received(const uint8_t* data, size_t length);
  // A Send or Halt step was carried out.
  void done();
  // Bulk-only mass storage reset, or the host reset or reconfigured the
  // device: whatever command was under way is dropped; the next CBW is awaited.
  void reset();

  // True while both pipes stay stalled waiting for a reset.
  bool needsReset() const;
  // Commands completed (a status wrapper sent) since construction.
  uint64_t commandsCompleted() const { return completed_; }

 private:
  enum class State { Cbw, DataOut, DataIn, HaltInBeforeStatus, HaltOutBeforeStatus, Status,
                     InvalidCbw, Stalled };

  void startCommand(const Cbw& cbw);
  void finishDataOut();
  void toStatus(CswStatus status, uint32_t residue);
  void phaseError(sim::Direction hostDirection);

  LogicalUnits& units_;
  State state_ = State::Cbw;
  Cbw cbw_;
  DataPhase device_;
  std::vector<uint8_t> buffer_;
  uint32_t received_ = 0;   // data-out bytes so far
  uint32_t sendLength_ = 0; // data-in bytes to send
  bool shortOut_ = false;   // the host ended data-out early
  std::array<uint8_t, kCswLength> csw_{};
  uint64_t completed_ = 0;
};

}  // namespace gadget
