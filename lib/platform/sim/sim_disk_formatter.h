// Formatting on the simulated bench: the bridge's drive changes as a
// format would change it and its volume folder is emptied.
#pragma once

#include "platform/disk_format.h"

namespace platform {

class SimHost;

class SimDiskFormatter : public DiskFormatter {
 public:
  explicit SimDiskFormatter(SimHost& host) : host_(host) {}
  int32_t format(const DiskFormatRequest& request, DiskFormatReport* report) override;

 private:
  SimHost& host_;
};

}  // namespace platform
