// Identification of a bridge: firmware version, boot mode, link speed,
// INQUIRY checks, the chip model and the hardware DMA flag.
#include <cstring>
#include <stdexcept>

#include "bridge/boot_mode.h"
#include "bridge/bridge_usb_check.h"
#include "bridge/log.h"
#include "bridge/spti_usb_p.h"
#include "bridge/usb_link_speed.h"
#include "dhandle_p.h"
#include "protocol/chip_models.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"

using namespace protocol;

namespace {

// Passed to both INQUIRY calls below; the vendor commands in this class use cmd_timeout instead.
constexpr uint32_t kInquiryTimeout = 10;
// Just long enough to reach the four revision characters at bytes 32 to 35, which is_target
// compares.
constexpr uint32_t kInquiryLength = 36;

// Each entry must be exactly four characters, as is_target compares four raw bytes. A revision
// added here gets the new register base from get_misc_reg_base, unless that method is taught
// otherwise.
const char* const kFamilyRevisions[] = {"1.00", "1.01", "1.02", "2.00", "2.01", "2.02"};

}  // namespace

// The record is filled only when the read returns 0, so on failure the caller's record keeps what
// it held.
int32_t SptiUsb_p::get_fw_ver(dHandle& device, FwVersionRecord* record) {
  uint8_t command[8] = {cmd::kFwVersion};
  uint8_t bytes[kFwVersionRecordSize] = {};
  const int32_t status = read_flash(device, command, kFwVersionRecordSize, bytes, cmd_timeout, 1, nullptr);
  if (status == 0) *record = fwVersionFromBytes(bytes);
  return status;
}

// Turns a failed read into BOOT_ROM and still returns 0, so a caller learns about the failure
// neither from the status nor from the mode.
int32_t SptiUsb_p::get_boot(dHandle& device, int32_t* mode) {
  uint8_t command[8] = {cmd::kBootMode};
  uint8_t raw = 0xFF;
  const int32_t status = read_flash(device, command, 1, &raw, cmd_timeout, 1, nullptr);
  *mode = status == 0 ? bootModeFromRaw(raw) : BOOT_ROM;
  return 0;
}

// The speed is preset to unknown before the read, so a failed read can't leave an older value with
// the caller.
int32_t SptiUsb_p::get_usb3_lnkspeed(dHandle& device, int32_t* speed) {
  *speed = USB_SPEED_UNKNOWN;
  uint8_t bytes[4] = {};
  const int32_t status = read_reg(device, kUsb3LinkStateReg, bytes, 4);
  if (status != 0) {
    BL_LOG(LOG_CRITICAL, "Error(%d)", status);
    return status;
  }
  *speed = usbLinkSpeedFromState(le::get32(bytes));
  return 0;
}

// The low five bits of INQUIRY byte 0 are the peripheral device type, and 5 is a CD/DVD unit. The
// mask drops the qualifier in the upper three bits: 0x25 still counts as type 5. A failed INQUIRY
// answers false.
bool SptiUsb_p::is_cdrom_mode(dHandle& device) {
  uint8_t inquiry[kInquiryLength] = {};
  return InquiryProperty(device, inquiry, kInquiryTimeout) == 0 && (inquiry[0] & 0x1F) == 5;
}

bool SptiUsb_p::is_target(dHandle& device) {
  // Any USB disk can answer INQUIRY as a bridge does; one on a USB id that
  // no bridge of the station shows is not asked.
  if (!on_bridge_usb_device(device)) return false;
  uint8_t inquiry[kInquiryLength] = {};
  if (InquiryProperty(device, inquiry, kInquiryTimeout) != 0) return false;
  // The revision field has no terminating zero, hence a compare of four bytes: "2.01" matches,
  // "2.10" does not.
  for (const char* revision : kFamilyRevisions)
    if (std::memcmp(inquiry + 32, revision, 4) == 0) return true;
  return false;
}

// One 32-bit register of the miscellaneous block; the caller logs a failure
// under its own name.
static int32_t readMiscReg32(SptiUsb_p& usb, dHandle& device, uint32_t offset, uint32_t* value) {
  uint8_t bytes[4] = {};
  // read_misc_reg resolves the register base first, which can cost an INQUIRY. After a success
  // device's misc_reg_base is therefore set.
  const int32_t status = usb.read_misc_reg(device, offset, bytes, 4);
  if (status == 0) *value = le::get32(bytes);
  return status;
}

int32_t SptiUsb_p::read_hwid(dHandle& device, uint32_t* value) {
  const int32_t status = readMiscReg32(*this, device, reg::kHardwareId, value);
  if (status != 0) BL_LOG(LOG_CRITICAL, "Error(%d)", status);
  return status;
}

int32_t SptiUsb_p::read_intID(dHandle& device, uint32_t* value) {
  const int32_t status = readMiscReg32(*this, device, reg::kInternalId, value);
  if (status != 0) BL_LOG(LOG_CRITICAL, "Error(%d)", status);
  return status;
}

// The package strap field, whose position depends on the register block.
int32_t SptiUsb_p::read_pkgtype(dHandle& device, uint32_t* value) {
  uint32_t raw = 0;
  const int32_t status = readMiscReg32(*this, device, reg::kPackageStrap, &raw);
  if (status != 0) {
    BL_LOG(LOG_CRITICAL, "Error(%d)", 1);
    return status;
  }
  // The base is known at this point, because the register read above could not succeed without
  // resolving it. It selects both shift and mask, so the two must stay paired.
  if (device.d_func()->misc_reg_base == kMiscRegBaseOld)
    *value = (raw >> kPackageShiftOldBase) & kPackageMaskOldBase;
  else
    *value = (raw >> kPackageShiftNewBase) & kPackageMaskNewBase;
  return 0;
}

// Gives -1 when a register read fails, with the model untouched, and -2 when the registers were
// read but no known model fits, with the model reset to its default.
int32_t SptiUsb_p::get_icnode(dHandle& device, IcModel* model) {
  IcNode node;
  try {
    uint32_t hwid = 0, intId = 0, package = 0;
    if (read_hwid(device, &hwid) != 0) throw std::runtime_error("Get hwid fail.");
    // The register holds two 16-bit halves: 0x12345678 gives chip id 0x1234 and revision 0x5678.
    node[NODE_CHIP_ID] = static_cast<int32_t>(hwid >> 16);
    node[NODE_CHIP_REV] = static_cast<int32_t>(hwid & 0xFFFF);
    if (read_intID(device, &intId) != 0) throw std::runtime_error("Get intid fail.");
    // Only bits 16 to 23 count: 0x01AB0000 gives 0xAB.
    node[NODE_BOND_ID] = static_cast<int32_t>((intId >> 16) & 0xFF);
    // The strap is read for this one chip id only; for others no package entry is set before the
    // node is matched.
    if (node[NODE_CHIP_ID] == kChipIdWithPackage) {
      if (read_pkgtype(device, &package) != 0) throw std::runtime_error("Get pkgtype fail.");
      node[NODE_PACKAGE] = static_cast<int32_t>(package);
    }
  } catch (const std::exception& e) {
    BL_LOG(LOG_CRITICAL, "%s", e.what());
    return -1;
  }
  const IcModel* match = match_ic_model(node);
  *model = match ? *match : IcModel{};
  return match ? 0 : -2;
}

// On either failure of get_icnode the series gets a default model, so no model of an earlier
// bridge stays in it.
bool SptiUsb_p::check_icseries(dHandle& device, ICSeries* series) {
  IcModel model;
  const int32_t status = get_icnode(device, &model);
  series->set_model(status == 0 ? model : IcModel{});
  return status == 0;
}

int32_t SptiUsb_p::hwdma_is_enabled(dHandle& device, uint8_t* flag) {
  const int32_t status = vendor_read(device, cmd::kHwDmaRead, 0, flag, 1);
  if (status != 0) BL_LOG(LOG_CRITICAL, "Error(%d)", status);
  return status;
}

// Reads the flag first and writes only on a difference. A failed read ends the call before
// anything is written.
int32_t SptiUsb_p::hwdma_set_enable(dHandle& device, uint8_t wanted) {
  uint8_t current = 0;
  int32_t status = hwdma_is_enabled(device, &current);
  if (status != 0) {
    BL_LOG(LOG_CRITICAL, "Error(%d)", status);
    return status;
  }
  if (current == wanted) return 0;
  uint8_t command[8] = {cmd::kHwDmaWrite};
  status = write_flash(device, command, 1, &wanted, cmd_timeout, nullptr);
  if (status != 0) BL_LOG(LOG_CRITICAL, "Error(%d)", status);
  return status;
}
