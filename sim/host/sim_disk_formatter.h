// Formatting on the simulated bench: the bridge's drive changes as a
// format would change it and its volume folder is emptied.
#pragma once

#include <functional>

#include "platform/disk_format.h"

namespace platform {

class SimHost;

class SimDiskFormatter : public DiskFormatter {
 public:
  // `announceVolume` tells the bench's listeners that bridge i's volume
  // left and came back, as a real format's remount does.
  SimDiskFormatter(SimHost& host, std::function<void(size_t)> announceVolume)
      : host_(host), announceVolume_(std::move(announceVolume)) {}
  int32_t format(const DiskFormatRequest& request, DiskFormatReport* report) override;

 private:
  SimHost& host_;
  std::function<void(size_t)> announceVolume_;
};

}  // namespace platform
