// A simulated bridge: the firmware's behaviour as seen through SCSI
// commands. Hosts reach it only through execute(); tests may also inspect
// its state, trace and fault plan directly.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/bridge_config.h"
#include "sim/opal_drive.h"
#include "sim/firmware_boot.h"
#include "sim/scsi.h"

namespace sim {

// One command as the bridge received it.
struct TraceEntry {
  std::vector<uint8_t> cdb;
  Direction direction = Direction::None;
  uint32_t length = 0;
  int32_t transportError = 0;
  uint8_t status = kStatusGood;
};

class Bridge {
 public:
  explicit Bridge(const BridgeConfig& config);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Executes one command. `data` holds `length` bytes: filled for In,
  // read for Out. Unknown or rejected commands answer CHECK CONDITION with
  // ILLEGAL REQUEST sense. `unit` is the logical unit addressed: 0 the disk,
  // kCdRomUnit the CD-ROM drive.
  Reply execute(const uint8_t* cdb, uint32_t cdbLength, Direction direction, uint8_t* data,
                uint32_t length, uint8_t unit = 0);

  const BridgeConfig& config() const;
  // How long the last command took by config().timing: the host spends
  // this time before it answers (zero without a timing model).
  std::chrono::microseconds lastCommandTime() const;
  // The bulk data rate of the link the bridge is on now (USB 3 when its
  // link is SuperSpeed, else USB 2.0) by config().timing; 0: no bus time.
  uint64_t linkBytesPerSecond() const;

  // The commands received, oldest first: the most recent ones only (at
  // least the last 8192), so a bench that runs for days stays small.
  const std::vector<TraceEntry>& trace() const;
  void clearTrace();

  // Fault plan: appended faults act from the next request on.
  void addFault(const FaultSpec& fault);
  void clearFaults();
  // How many requests each fault has hit so far, in order of addition.
  std::vector<int> faultHits() const;

  // State, for tests and for persistence.
  std::vector<uint8_t>& flash();
  std::vector<uint8_t>& paramWindow();  // 4096 bytes
  uint32_t readRegister(uint32_t address) const;
  void writeRegister(uint32_t address, uint32_t value);
  uint32_t miscRegBase() const;
  OpalDrive& opalDrive();
  std::vector<uint8_t>& efuse();  // 256 bytes
  // The firmware running now.
  Firmware firmware() const;

  // True once after the restart command arrived: the host then takes the
  // bridge off the bench (config().restart says for how long) and calls
  // restart() when it comes back.
  bool takeRestartRequest();
  // Starts again as after a reset: the boot block and the images in flash
  // choose the firmware (config().restart.comesBackAs overrides it), and
  // bit 0 of scratch register 14 puts the link on USB 2.0.
  void restart();

  // Mutable state (flash, parameter window, registers, ...) as files in
  // `dir`. load returns false with *error when a file is unreadable or of
  // the wrong size; missing files leave the defaults.
  [[nodiscard]] bool saveState(const std::string& dir, std::string* error) const;
  [[nodiscard]] bool loadState(const std::string& dir, std::string* error);
  // Writes to `dir` only what changed since the last call (the first call
  // writes everything): cheap enough to follow every command, so that a
  // host that is killed keeps what the bridge already did.
  [[nodiscard]] bool saveChanges(const std::string& dir, std::string* error);

 private:
  bool superSpeedLink() const;
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace sim
