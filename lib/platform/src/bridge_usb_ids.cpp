/*
 * Decides whether an open device may be treated as a bridge, by matching its device number to a
 * present storage interface and that interface's USB id to a process-wide list. The list has three
 * states: filled, it admits those ids; empty, it admits any USB device; refusing, it admits
 * nothing.
 */
#include "platform/bridge_usb_ids.h"

#include <algorithm>
#include <cctype>

#include "platform/host.h"

namespace platform {
namespace {

std::vector<std::string>& ids() {
  static std::vector<std::string> list;
  return list;
}

bool hexDigits(const std::string& text, size_t from) {
  return std::all_of(text.begin() + from, text.begin() + from + 4,
                     [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace

bool parseUsbId(const std::string& text, std::string* normalised) {
  // The length is tested first, so text[4] and both four-digit groups are in range. "0ABC:12EF"
  // passes and becomes "0abc:12ef".
  if (text.size() != 9 || text[4] != ':' || !hexDigits(text, 0) || !hexDigits(text, 5)) return false;
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  *normalised = lower;
  return true;
}

static bool& refuseAll() {
  static bool refuse = false;
  return refuse;
}

void setBridgeUsbIds(std::vector<std::string> list) {
  ids() = std::move(list);
  // A new list ends an earlier refusal, even when it is empty.
  refuseAll() = false;
}

void refuseEveryUsbId() {
  ids().clear();
  refuseAll() = true;
}

const std::vector<std::string>& bridgeUsbIds() { return ids(); }

bool mayBeBridge(NativeHandle handle, std::string* why) {
  std::string reason = "not a USB device";
  DeviceNumber number;
  if (host().deviceIo().deviceNumber(handle, &number) == 0) {
    for (const StorageInterface& iface : host().storage().present()) {
      if (iface.deviceType != number.deviceType || iface.deviceNumber != number.deviceNumber) continue;
      if (!iface.usb) break;
      const std::vector<std::string>& wanted = ids();
      // Must come before the empty-list test: refuseEveryUsbId also empties the list, which would
      // otherwise admit every USB device.
      if (refuseAll()) {
        reason = "USB id " + iface.usbId + " (the station's settings cannot be read)";
        break;
      }
      if (wanted.empty() || std::find(wanted.begin(), wanted.end(), iface.usbId) != wanted.end()) return true;
      reason = "USB id " + (iface.usbId.empty() ? std::string("unknown") : iface.usbId);
      break;
    }
  }
  if (why) *why = reason;
  return false;
}

}  // namespace platform
