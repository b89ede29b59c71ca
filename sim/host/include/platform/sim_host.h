// The simulated backend: a bench of simulated bridges behind the same
// DeviceIo and StorageInterfaces as the real host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/sim_usb_layout.h"
#include "sim/bridge_config.h"

namespace sim {
class Bridge;
}

namespace platform {

struct SimHostOptions {
  std::string benchFile;  // empty: the default bench of four bridges
  // Empty: state lasts as long as the host. Otherwise every change is
  // written to it as it happens; one host at a time uses a folder: another
  // waits up to stateLockWaitMs for it, then is not created.
  std::string stateDir;
  int stateLockWaitMs = 60000;
  // Not empty: the bench is exactly these bridges and benchFile is not read
  // (tests build their benches this way), on the USB topology `usb`
  // (empty: one root hub with a port per bridge).
  std::vector<sim::BridgeConfig> bridges;
  SimUsbLayout usb;
};

class SimHost : public Host {
 public:
  // Number of bridges on the bench (present or not).
  virtual size_t bridgeCount() const = 0;
  virtual sim::Bridge& bridge(size_t index) = 0;
  // The path DeviceIo::open takes for the bridge, "\\.\PHYSICALDRIVE<n>"
  // ("\\.\CDROM<n>" for a bridge that presents only a CD-ROM drive). It
  // changes when a restart brings the bridge back under another number.
  virtual std::string devicePath(size_t index) const = 0;
  // The bridge's CD-ROM drive, "\\.\CDROM<n>"; empty when it has none.
  virtual std::string cdromPath(size_t index) const = 0;
  // The folder the volume on the bridge's disk is mounted at: in the state
  // folder when there is one, else in a scratch folder the host removes.
  virtual std::string volumeFolder(size_t index) const = 0;
  // The medium in the bridge's drive: partition style and volume facts.
  virtual sim::MediumConfig medium(size_t index) const = 0;
  // Changes the medium's facts (formatting); the volume folder stays. A
  // volume that appears or goes is announced.
  virtual void setMedium(size_t index, const sim::MediumConfig& medium) = 0;
  // Pulls the bridge's cable: its interfaces are announced as removed and
  // its handles fail. Plugging it in again powers it up as a new device
  // (under the same numbers) and announces its interfaces.
  virtual void unplug(size_t index) = 0;
  virtual void plugIn(size_t index) = 0;
  // Writes every bridge's mutable state to the state folder (also done
  // when the host is destroyed). 0 or an error code.
  [[nodiscard]] virtual int32_t saveState() = 0;
  // Why the last saveState() failed: one line naming the file; empty after
  // a success.
  virtual std::string stateError() const = 0;
  // Fault: the random source fails with `code` from now on (0: it works).
  virtual void setRandomSourceFault(int32_t code) = 0;
  // Fault: flushing a volume, or unmounting one the bench's formatter
  // mounted, fails with the code from now on (0: it works).
  virtual void setVolumeFaults(int32_t flushCode, int32_t unmountCode) = 0;
  // How often bridge `index`'s volume was unmounted through volumeControl().
  virtual size_t volumeUnmounts(size_t index) const = 0;
  // The bytes of bridge `index` that have crossed its shared USB links so
  // far (commands' data, its volume's write-back); 0 on a bench without
  // shared links.
  virtual uint64_t busBytes(size_t index) const = 0;
};

// Builds a simulated host. Returns null and sets *error (one line naming the
// file and what is wrong) when the bench file is missing or malformed or
// the state folder cannot be used.
std::unique_ptr<SimHost> createSimHost(const SimHostOptions& options, std::string* error);

}  // namespace platform
