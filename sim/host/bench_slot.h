// One place on the simulated bench: a bridge (or a plain USB disk), the
// lock that lets one command at a time reach it, the disk and CD-ROM it
// appears as, and the medium in its drive.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/bridge.h"

namespace platform {

constexpr uint32_t kDiskDeviceType = 7;
constexpr uint32_t kCdRomDeviceType = 2;

struct BenchSlot;

// Told when a slot leaves the bench (restart, unplug) or comes back.
// Called with the slot's mutex held: a listener must not take any slot's
// mutex.
class BenchListener {
 public:
  virtual ~BenchListener() = default;
  virtual void left(const BenchSlot& slot) = 0;
  virtual void arrived(const BenchSlot& slot) = 0;
  // The CD-ROM unit of a slot that came back without it is there now.
  virtual void cdromArrived(const BenchSlot& slot) = 0;
};

struct BenchSlot {
  // `key` names the slot's state folder and its device instances
  // ("bridge1", "usbdisk1"); `volumeDir` is the folder its volume is
  // mounted at.
  BenchSlot(const sim::BridgeConfig& config, std::string key, uint32_t diskNumber, uint32_t cdromNumber,
            std::string volumeDir);

  sim::Bridge bridge;
  mutable std::mutex mutex;   // the slot's state and its bridge
  std::mutex commandMutex;    // held for a whole command, its time included
  BenchListener* listener = nullptr;  // set once, before the bench is used
  const std::string key;
  const std::string volumeDir;
  std::string usbPort;  // its USB port path ("1-3.2"); set once, before the bench is used

  // Guarded by `mutex` from here on.
  uint32_t deviceNumber;  // of the disk
  uint32_t cdromNumber;   // of the CD-ROM drive, when the bridge presents one
  std::string path;       // the disk's path, or the CD-ROM's when there is no disk
  sim::MediumConfig medium;

  // A restarted bridge is away from the bench until `returnsAt` (for good
  // when its configuration says it never returns); an unplugged one until
  // it is plugged in again. Each return is a new device: handles opened
  // before it fail.
  std::atomic<bool> away{false};  // also read without the mutex, to pass present slots by
  bool unplugged = false;
  // A bridge the bench file has plugged in later: when (set once the clock
  // starts, see startPlugInClock).
  std::optional<std::chrono::steady_clock::time_point> plugsInAt;
  std::chrono::steady_clock::time_point returnsAt;
  uint32_t generation = 0;
  // After a restart the CD-ROM unit may be announced later than the disk,
  // as a slow class driver does; until then only the disk and volume are.
  std::optional<std::chrono::steady_clock::time_point> cdromAnnouncedAt;

  // A bridge's folder in the state folder (empty: no state folder, or a
  // plain USB disk, which keeps no state) and the first failure to write
  // it. Guarded by `mutex`.
  std::string stateDir;
  std::string saveError;
  // Writes what the bridge changed to its folder, as it happens, so that a
  // host that is killed keeps it. Call with `mutex` held.
  void persist();

  bool present() const { return !away && !unplugged; }
  // Presence changes, told to the listener when the slot leaves or comes
  // back. Coming back is a power-up: a new device whose old handles fail.
  void goAway();             // a restart began
  void returnFromRestart();  // its time away has passed
  void unplug();
  void plugIn();
  // Announces the late CD-ROM unit once its time has come.
  void announceLateCdRom(std::chrono::steady_clock::time_point now);
  bool hasDisk() const { return bridge.config().presentsDisk; }
  bool hasCdRom() const { return bridge.config().presentsCdRom; }
  bool hasVolume() const { return hasDisk() && medium.hasVolume; }
  // Sets `path` from the numbers.
  void updatePath();
};

using Bench = std::vector<std::unique_ptr<BenchSlot>>;

// The paths DeviceIo::open takes for device numbers: \\.\PHYSICALDRIVE<n>
// and \\.\CDROM<n>.
std::string physicalDrivePath(uint32_t number);
std::string cdromPath(uint32_t number);

}  // namespace platform
