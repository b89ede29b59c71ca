/*
 * Hands the device's open handle to the platform's bridge check.
 */
#include "bridge/bridge_usb_check.h"

#include "dhandle_p.h"
#include "platform/bridge_usb_ids.h"

bool on_bridge_usb_device(dHandle& device, std::string* why) { return platform::mayBeBridge(device.d_func()->handle, why); }
