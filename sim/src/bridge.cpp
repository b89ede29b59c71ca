/*
 * Runs one simulated bridge: a command is parsed, offered to the fault plan, and dispatched to the
 * firmware handlers only if no fault answers it first. The reply, the time the command took and a
 * trace entry all come out of that one pass. Handlers work on the shared bridge state, and a reset
 * is only noted there: the host collects the request with takeRestartRequest and calls restart
 * itself. Saving and loading go through the same state.
 */
#include "sim/bridge.h"

#include "bridge_state.h"
#include "protocol/boot_protocol.h"
#include "protocol/vendor_protocol.h"
#include "fault_plan.h"
#include "power_up.h"
#include "register_block.h"
#include "state_files.h"
#include "vendor_dispatch.h"

namespace sim {
namespace {

// A bridge on a bench that runs for a whole shift sees millions of
// commands: the trace keeps only the most recent ones.
constexpr size_t kTraceLimit = 16384;

}  // namespace

struct Bridge::Impl {
  explicit Impl(const BridgeConfig& config) : state(config), faults(config.seed) {}
  BridgeState state;
  FaultPlan faults;
  std::vector<TraceEntry> trace;
  SavedStateFiles saved;  // what saveChanges last wrote
  std::chrono::microseconds lastTime{0};
};

Bridge::Bridge(const BridgeConfig& config) : d(std::make_unique<Impl>(config)) {
  setDefaultRegisters(d->state);
  setIdentityRegisters(d->state);
  // Start images go in before the firmware starts, because the boot choice depends on the
  // parameter window and the flash.
  installStartImages(d->state);
  startFirmware(d->state);
  for (const FaultSpec& fault : config.faults) d->faults.add(fault);
}

Bridge::~Bridge() = default;

Reply Bridge::execute(const uint8_t* cdb, uint32_t cdbLength, Direction direction, uint8_t* data,
                      uint32_t length, uint8_t unit) {
  Command command = parseCommand(cdb, cdbLength, direction, data, length);
  command.unit = unit;
  Reply reply;
  // Cleared for each command so that the time below counts only this command's flash work; a
  // command answered by an injected fault is charged none.
  d->state.flashWork = {};
  bool reset = false;
  if (auto injected = d->faults.before(command, &reset)) {
    reply = *injected;
    // The bridge resets under the command: the host takes it off the bench.
    if (reset) d->state.restartRequested = true;
  } else {
    reply = dispatch(d->state, command);
    d->faults.after(command, reply);
  }
  const bool superSpeed = superSpeedLink();
  // The bus time is based on the requested length, even if the reply reports a residue.
  d->lastTime = commandTime(d->state.config.timing, length, superSpeed, d->state.flashWork);
  TraceEntry entry;
  if (cdb) entry.cdb.assign(cdb, cdb + cdbLength);
  entry.direction = direction;
  entry.length = length;
  entry.transportError = reply.transportError;
  entry.status = reply.status;
  // At 16384 entries the oldest 8192 are dropped in one go, so the cost of shifting the vector is
  // not paid on each command. Indexes into the trace do not stay valid across this.
  if (d->trace.size() >= kTraceLimit) d->trace.erase(d->trace.begin(), d->trace.begin() + kTraceLimit / 2);
  d->trace.push_back(std::move(entry));
  return reply;
}

const BridgeConfig& Bridge::config() const { return d->state.config; }
std::chrono::microseconds Bridge::lastCommandTime() const { return d->lastTime; }

bool Bridge::superSpeedLink() const {
  return (readRegister(protocol::kUsb3LinkStateReg) & 7) == protocol::boot::kLinkStateSuperSpeed;
}

uint64_t Bridge::linkBytesPerSecond() const {
  const TimingModel& t = d->state.config.timing;
  return superSpeedLink() ? t.usb3BytesPerSecond : t.usb2BytesPerSecond;
}

const std::vector<TraceEntry>& Bridge::trace() const { return d->trace; }
void Bridge::clearTrace() { d->trace.clear(); }

void Bridge::addFault(const FaultSpec& fault) { d->faults.add(fault); }
void Bridge::clearFaults() { d->faults.clear(); }
std::vector<int> Bridge::faultHits() const { return d->faults.hits(); }

std::vector<uint8_t>& Bridge::flash() { return d->state.flash; }
std::vector<uint8_t>& Bridge::paramWindow() { return d->state.paramWindow; }

uint32_t Bridge::readRegister(uint32_t address) const { return sim::readRegister(d->state, address); }
void Bridge::writeRegister(uint32_t address, uint32_t value) {
  sim::writeRegister(d->state, address, value);
}

OpalDrive& Bridge::opalDrive() { return d->state.opal; }
std::vector<uint8_t>& Bridge::efuse() { return d->state.efuse.bytes(); }
Firmware Bridge::firmware() const { return d->state.booted.firmware; }

// Reading the request also clears it, so one reset is reported once.
bool Bridge::takeRestartRequest() {
  const bool requested = d->state.restartRequested;
  d->state.restartRequested = false;
  return requested;
}

// Drops a half-finished memory write and power-cycles the drive before the firmware starts again.
// A recognised comesBackAs name then overrides which firmware runs, but the version stays the one
// startFirmware chose.
void Bridge::restart() {
  d->state.pendingWriteAddress.reset();
  d->state.opal.powerCycle();
  startFirmware(d->state);
  Firmware forced;
  if (firmwareFromName(d->state.config.restart.comesBackAs, &forced)) d->state.booted.firmware = forced;
}

uint32_t Bridge::miscRegBase() const { return miscRegBaseFor(d->state.config.productRevision); }

bool Bridge::saveState(const std::string& dir, std::string* error) const {
  // Stands in for a null error pointer, so the callee can write its message unconditionally.
  std::string ignored;
  return saveStateFiles(d->state, dir, error ? error : &ignored);
}

bool Bridge::saveChanges(const std::string& dir, std::string* error) {
  std::string ignored;
  return saveChangedStateFiles(d->state, dir, &d->saved, error ? error : &ignored);
}

bool Bridge::loadState(const std::string& dir, std::string* error) {
  std::string ignored;
  return loadStateFiles(d->state, dir, error ? error : &ignored);
}

}  // namespace sim
