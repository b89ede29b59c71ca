/*
 * Reads and writes a device's efuse through the commands of an owned SptiUsb_p. efuse_write works
 * byte by byte and refuses a byte that is not blank; efuse_write_user_uuid makes a random UUID and
 * stores it by that route. The chip's id is read from the efuse or by a command of its own,
 * depending on the boot mode.
 */
#include "bridge/spti_periph.h"

#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <stdexcept>

#include "bridge/boot_mode.h"
#include "bridge/log.h"
#include "bridge/spti_usb_p.h"
#include "platform/host.h"
#include "protocol/boot_protocol.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"

namespace boot = protocol::boot;
namespace cmd = protocol::cmd;

SptiPeriph::SptiPeriph() : d(std::make_unique<SptiUsb_p>()) {}
SptiPeriph::~SptiPeriph() = default;

int32_t SptiPeriph::efuse_read(dHandle& device, uint16_t offset, void* data, uint32_t length) {
  const int32_t status = d->vendor_read(device, cmd::kEfuseRead, offset, data, length);
  if (status != 0) BL_LOG(LOG_CRITICAL, "Error(%d)", status);
  return status;
}

bool SptiPeriph::efuse_is_written(uint16_t address, uint8_t value) {
  if (value == boot::kEfuseBlank) return false;
  BL_LOG(LOG_CRITICAL, "0x%x was written.(val = 0x%x)", address, value);
  return true;
}

int32_t SptiPeriph::efuse_read_ic_uuid(dHandle& device, uint32_t* id) {
  *id = 0xFFFFFFFF;
  int32_t mode = BOOT_UNKNOWN;
  d->get_boot(device, &mode);
  // Preset so that a failed read which leaves the bytes alone yields 0xFFFFFFFF as the id.
  uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  int32_t status = 0;
  try {
    // Every mode other than BOOT_ROM, BOOT_UNKNOWN included, takes the vendor command.
    if (mode == BOOT_ROM) {
      status = efuse_read(device, boot::kEfuseIcId, bytes, 4);
      if (status != 0) throw std::runtime_error("Rom read failed.");
    } else {
      status = d->vendor_read(device, cmd::kIcId, 0, bytes, 4);
      if (status != 0) throw std::runtime_error("Flash read failed.");
    }
  } catch (const std::exception& e) {
    BL_LOG(LOG_CRITICAL, "%s", e.what());
    *id = le::get32(bytes);
    return status;
  }
  *id = le::get32(bytes);
  return 0;
}

// Stops at the first byte that fails, and the bytes before it stay written. The caller's data is
// changed in place to what was sent.
int32_t SptiPeriph::efuse_write(dHandle& device, uint16_t offset, uint8_t* data, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t address = static_cast<uint16_t>(offset + i);
    uint8_t current = 0;
    int32_t status = efuse_read(device, address, &current, 1);
    // A failed read leaves 0, which also ends here.
    if (efuse_is_written(address, current)) return kEfuseAlreadyProgrammed;
    if (status != 0) return status;
    status = efuse_read(device, address, &current, 1);
    if (status != 0) return status;
    // Bits that read as 0 are set in the data: 0x40 over 0xFE becomes 0x41, while over 0xFF it
    // stays 0x40.
    data[i] = static_cast<uint8_t>(data[i] | static_cast<uint8_t>(~current));
    uint8_t command[8] = {cmd::kEfuseWrite};
    // The parameter's offset counts from the start of the CDB, but this array starts at the
    // command byte, so that position is subtracted.
    le::put32(command + (protocol::kCdbParamOffset - protocol::kCdbCommandByte), address);
    status = d->write_flash(device, command, 1, &data[i], d->cmd_timeout, nullptr);
    if (status != 0) {
      BL_LOG(LOG_CRITICAL, "Error writing 0x%x = 0x%x", address, data[i]);
      return status;
    }
    BL_LOG(LOG_CRITICAL, "0x%x = 0x%x", address, data[i]);
  }
  return 0;
}

int32_t SptiPeriph::efuse_write_user_uuid(dHandle& device, std::string* text) {
  uint8_t bytes[16];
  const int32_t random = platform::host().random().fill(bytes, sizeof bytes);
  if (random != 0) {
    BL_LOG(LOG_CRITICAL, "Random UUID failed: the system's random source failed (%d)", random);
    return kEfuseRandomSourceFailed;
  }
  boost::uuids::uuid uuid;
  // These bits mark a random (version 4) UUID: 0xFF becomes 0x4F in byte 6 and 0xBF in byte 8.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  std::copy(bytes, bytes + 16, uuid.begin());
  const std::string canonical = boost::uuids::to_string(uuid);
  BL_LOG(LOG_DEBUG, "Generate UUID = %s", canonical.c_str());
  // Handed out before the write, so the text is set even when the write then fails.
  if (text) *text = canonical;
  const int32_t status = efuse_write(device, boot::kEfuseUserUuid, bytes, 16);
  if (status != 0) BL_LOG(LOG_CRITICAL, "Error(%d)", status);
  return status;
}
