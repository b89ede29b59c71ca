// Checking the USB ids an engineer gives for the station's bridges before
// any of them reaches the settings or the udev rule.
#pragma once

#include <string>
#include <vector>

#include "platform/linux_paths.h"

namespace station {

// Normalises `words` into *ids. Refuses, with one line per refused id in
// *problems, an id that does not parse, a repeated one, the id of a USB
// hub plugged in now, and the id of the USB device holding a disk the
// machine runs on (its system disk): the rule would hand that disk to the
// operators. True when nothing was refused.
bool chooseUsbIds(const std::vector<std::string>& words, const platform::LinuxPaths& machine,
                  std::vector<std::string>* ids, std::vector<std::string>* problems);

}  // namespace station
