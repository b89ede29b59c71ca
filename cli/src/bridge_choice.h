// Which device a device command works on. Vendor commands go only to a
// bridge of the family, recognised by its USB device (and its id, where
// the bridges' ids are given) and its INQUIRY answer; every other SCSI
// device (on Linux, every disk of the machine) is left alone.
#pragma once

#include <cstdint>
#include <string>

#include "bridge/dhandle.h"

namespace cli {

// Whether the opened device is a bridge of the family (USB id and INQUIRY
// product revision, as the device library's is_target decides).
bool isFamilyBridge(dHandle& device);

// INQUIRY bytes [from, to) as text, trailing spaces and NULs removed.
std::string inquiryField(const uint8_t* inquiry, int from, int to);

// "vendor<TAB>product<TAB>revision" from INQUIRY, or why INQUIRY failed.
std::string inquiryIdentity(dHandle& device);

// Why the opened device gets no vendor command, or an empty text for a
// bridge of the family: it is not on USB or on another USB id, it does not
// answer INQUIRY, or it answers as another device.
std::string notABridgeReason(dHandle& device);

}  // namespace cli
