// Waiting for device announcements: the hot-plug object of the program,
// without a model, and an event loop that runs until an announcement is
// accepted or the time is up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "qtbridge/disklist.h"

class ENUM_DEVICE;

namespace cli {

class Announcements {
 public:
  // Starts announcements of the classes of `mask` (disk and CD-ROM always).
  explicit Announcements(uint32_t mask = 3);
  ~Announcements();

  ENUM_DEVICE& hotplug() { return *hotplug_; }

  // Runs a full search first, so that removals carry the listed facts.
  void searchNow();

  // Handles announcements as they come: `accept` gets each record and
  // whether it is an arrival and returns true to stop waiting. False when
  // `timeoutMs` (< 0: no limit) passed first.
  bool waitFor(const std::function<bool(const Dlist::DEVICE_INF&, bool arrival)>& accept, int64_t timeoutMs);

 private:
  std::unique_ptr<ENUM_DEVICE> hotplug_;
};

// The device path of the first arrival of the bridge with `trackId`, within
// `timeoutMs`; false when it did not come back. On a backend that announces
// nothing the bridge is looked for among the present disks instead.
bool waitForBridgeArrival(Announcements& announcements, uint32_t trackId, int64_t timeoutMs, std::string* path);

}  // namespace cli
