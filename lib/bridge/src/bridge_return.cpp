/*
 * Finds a bridge again by the track identifier in its register, not by its path, which may have
 * changed. Each candidate interface is opened, checked for the family and read, until one matches
 * or the time runs out.
 */
#include "bridge/bridge_return.h"

#include "bridge/spti_usb_p.h"
#include "platform/wait_for_interface.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"

bool read_track_id_at(const std::string& path, uint32_t* trackId) {
  dHandle device;
  if (device.open(path.c_str()) != 0) return false;
  SptiUsb_p usb;
  uint8_t bytes[4] = {};
  // Only bridges of the family are asked for their register.
  const bool ok = usb.is_target(device) && usb.read_misc_reg(device, protocol::reg::kTrackId, bytes, 4) == 0;
  device.close();
  // On failure *trackId stays untouched, so callers must test the result first.
  if (ok) *trackId = le::get32(bytes);
  return ok;
}

int32_t wait_for_bridge(uint32_t trackId, uint32_t timeoutMs, std::string* path) {
  platform::StorageInterface found;
  const bool back = platform::waitForInterface(
      [trackId](const platform::StorageInterface& candidate) {
        uint32_t id = 0;
        return read_track_id_at(candidate.path, &id) && id == trackId;
      },
      std::chrono::milliseconds(timeoutMs), &found);
  if (!back) return -1;
  *path = found.path;
  return 0;
}
