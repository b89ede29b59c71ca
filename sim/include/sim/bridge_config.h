// What a bench file says about one simulated bridge. Defaults describe a
// healthy bridge; the bench file overrides any of them.
#pragma once

#include <cstdint>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "sim/opal_drive_config.h"
#include "sim/timing_model.h"

namespace sim {

// One fault to inject. Faults are checked in order for every request.
struct FaultSpec {
  enum class Kind {
    DriverError,   // the request fails in the driver with `code` (e.g. 31, 1117)
    Status,        // the command completes with SCSI `status` (CHECK CONDITION sense for 2)
    CorruptRead,   // data read back has one byte flipped (seeded position)
    Restart,       // the bridge resets before the command completes: the command does
                   // not run, the request fails with `code` and the bridge leaves the
                   // bench as on a restart
    LostCompletion,  // the command runs, but its completion is lost: the request
                     // fails with `code` although the bridge did the work
    ShortRead,     // a data-in command ends its data phase early: only a seeded
                   // number of leading bytes arrive, the rest of the buffer is zero,
                   // and the residue is reported
  };
  Kind kind = Kind::DriverError;
  int32_t code = 31;         // DriverError, Restart, LostCompletion
  uint8_t status = 0x02;     // Status
  int command = -1;          // vendor command code (CDB byte 4) it applies to; -1 any request
  int opcode = -1;           // CDB byte 0 it applies to; -1 any
  int skip = 0;              // matching requests let through before it starts
  int count = 1;             // matching requests it hits; -1 for ever
};

// What a restart does besides rebooting: the bridge leaves the bench and
// comes back after a delay, possibly as another disk number.
struct RestartBehaviour {
  uint32_t delayMs = 0;             // time away from the bench
  bool newDeviceNumber = false;     // comes back under the next free disk number
  bool neverReturns = false;        // fault: stays away
  uint32_t cdromLateMs = 0;         // its CD-ROM unit is announced this long after its disk
  std::string comesBackAs;          // fault: "rom", "flash" or "golden" whatever it selected; empty: as selected
};

// The medium in the drive behind the bridge: how it is partitioned and its
// one volume. The host mounts the volume on a real folder.
struct VolumeConfig {
  std::string label = "SIMDISK";
  std::string fileSystem = "exFAT";  // "exFAT", "NTFS", "FAT32", ...
  bool readOnly = false;
};

struct MediumConfig {
  std::string partitionStyle = "MBR";  // "MBR", "GPT" or "RAW"
  bool hasVolume = true;               // false: no volume (unformatted)
  VolumeConfig volume;
};

// Which interfaces the bridge shows the host: its disk (unit 0), a CD-ROM
// drive (the next unit, INQUIRY peripheral type 5), or both.
constexpr uint8_t kCdRomUnit = 1;

struct BridgeConfig {
  std::string name;               // free text for people
  int modelId = 0;                // row of the chip model table
  std::string productRevision = "2.02";
  std::string vendor = "KX";      // INQUIRY bytes 8-15 (padded with spaces)
  std::string product = "KX5530 Bridge";  // INQUIRY bytes 16-31
  std::string usbId = "1a2b:5530";  // the USB device's vendor:product, lower-case hex
  uint8_t peripheralType = 0;     // 0 disk, 5 CD-ROM
  uint32_t jedecId = 0x00EF4015;  // flash identification as returned (little-endian): 2 MiB part
  uint32_t flashSize = 2u << 20;  // bytes
  uint32_t maxBufSize = 0x10000;  // answer of the max buffer query
  uint32_t alignmentMask = 0;     // adapter property
  uint8_t srbType = 0;            // adapter property
  uint32_t maxTransferLength = 0; // adapter property: longest transfer the host takes; 0 no limit
  std::set<uint8_t> rejectedCommands;  // vendor command codes this firmware rejects
  std::vector<FaultSpec> faults;
  uint64_t seed = 1;              // fault injection randomness

  // Identity and firmware at power-up.
  uint32_t icId = 0;              // eFuse IC identifier; 0: derived from the name and model
  uint32_t trackId = 0;           // track identifier register (0: none yet)
  std::string bootMode = "rom";  // what it starts: "rom", "flash" or "golden"
  // Images placed in flash by their regions. Empty with bootMode "flash" or
  // "golden": a normal image of fwVersion for the model's chip is generated
  // at flash offset 0 (and a golden one in the upper half of the flash for
  // "golden"). Empty with "rom": the flash stays erased.
  std::vector<std::string> imageFiles;
  std::string fwVersion = "1.0.0";
  uint32_t fwDate = 20240101;
  RestartBehaviour restart;
  // Set: the bridge is not plugged in when the bench starts; it is plugged
  // in this many milliseconds after a program first asks for device-change
  // notifications, as an operator plugs bridges into a running station.
  std::optional<uint32_t> plugInMs;
  OpalDriveConfig opal;           // the drive behind the bridge (no Opal by default)

  bool presentsDisk = true;
  bool presentsCdRom = false;
  MediumConfig medium;
  // False: a plain USB disk, not a bridge of the family; it knows only the
  // standard commands and answers the vendor opcodes as unknown.
  bool vendorCommands = true;
  TimingModel timing;  // the bench's; zero: every command is instant
};

// Field-by-field equality (bench files against the built-in bench).
bool operator==(const FaultSpec& a, const FaultSpec& b);
bool operator==(const RestartBehaviour& a, const RestartBehaviour& b);
bool operator==(const MediumConfig& a, const MediumConfig& b);
bool operator==(const BridgeConfig& a, const BridgeConfig& b);
inline bool operator!=(const FaultSpec& a, const FaultSpec& b) { return !(a == b); }
inline bool operator!=(const BridgeConfig& a, const BridgeConfig& b) { return !(a == b); }

}  // namespace sim
