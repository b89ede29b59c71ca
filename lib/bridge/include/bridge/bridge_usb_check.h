// The check before any INQUIRY-based recognition: whether the opened
// device sits on a USB device that may be a bridge of the station
// (platform/bridge_usb_ids.h).
#pragma once

#include <string>

#include "bridge/dhandle.h"

// *why (when given) says what the device is otherwise.
bool on_bridge_usb_device(dHandle& device, std::string* why = nullptr);
