/*
 * Table lookups that turn a speed value into its name and a link state into a speed.
 */
#include "bridge/usb_link_speed.h"

const char* usbLinkSpeedName(int32_t speed) {
  static const char* const kNames[] = {"UNKNOWN",  "LOW",   "FULL",      "HIGH",
                                       "VARIABLE", "SUPER", "SUPER_PLUS"};
  if (speed < 0 || speed > USB_SPEED_SUPER_PLUS) return kNames[0];
  return kNames[speed];
}

UsbLinkSpeed usbLinkSpeedFromState(uint32_t linkState) {
  static const UsbLinkSpeed kByState[8] = {USB_SPEED_HIGH,  USB_SPEED_FULL,       USB_SPEED_LOW,
                                           USB_SPEED_FULL,  USB_SPEED_SUPER,      USB_SPEED_SUPER_PLUS,
                                           USB_SPEED_UNKNOWN, USB_SPEED_UNKNOWN};
  // The mask keeps the index within 0..7 and ignores higher bits: 0x0C picks entry 4,
  // USB_SPEED_SUPER.
  return kByState[linkState & 7];
}
