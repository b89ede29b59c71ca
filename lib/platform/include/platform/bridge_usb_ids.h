// The USB ids (vendor:product) under which the station's bridges show up:
// the ids of their configuration files and their factory id. A bridge of
// the family is recognised by its INQUIRY answer, which any other USB disk
// can imitate; with ids given, a device on another USB id (or not on USB
// at all) is never taken for a bridge and never gets a vendor command.
#pragma once

#include <string>
#include <vector>

#include "platform/device_io.h"

namespace platform {

// "1A2B:5530" -> "1a2b:5530"; false for anything but four and four
// hexadecimal digits around a colon.
bool parseUsbId(const std::string& text, std::string* normalised);

// Set once at start-up (before threads). Empty: any USB device may be a
// bridge. The ids must be normalised (parseUsbId).
void setBridgeUsbIds(std::vector<std::string> ids);
// Takes no device for a bridge at all, until ids are set again: for a
// station whose settings cannot be read, where no id can be trusted.
void refuseEveryUsbId();
const std::vector<std::string>& bridgeUsbIds();

// Whether the opened device sits on a USB device whose id may be a
// bridge's: on USB at all, and with one of the ids when ids are set.
// *why says what it is otherwise ("not a USB device", "USB id abcd:1234").
bool mayBeBridge(NativeHandle handle, std::string* why = nullptr);

}  // namespace platform
