// The USB link speed of a bridge, read from its USB 3 link state register.
#pragma once

#include <cstdint>

enum UsbLinkSpeed : int32_t {
  USB_SPEED_UNKNOWN = 0,
  USB_SPEED_LOW = 1,
  USB_SPEED_FULL = 2,
  USB_SPEED_HIGH = 3,
  USB_SPEED_VARIABLE = 4,
  USB_SPEED_SUPER = 5,
  USB_SPEED_SUPER_PLUS = 6,
};

// "UNKNOWN", "LOW", ... "SUPER_PLUS"; "UNKNOWN" for a value without a name.
const char* usbLinkSpeedName(int32_t speed);

// The speed the low three bits of the link state register stand for.
UsbLinkSpeed usbLinkSpeedFromState(uint32_t linkState);
