/*
 * Sends vendor commands to a bridge through SCSI pass-through and builds register, memory and page
 * access on top of them. A command byte and a 32-bit parameter are packed into eight bytes,
 * wrapped into a CDB by read_flash or write_flash, and sent in the direction its opcode implies.
 * Access to the miscellaneous registers first resolves a base address, which is kept in the device
 * handle for later calls. Memory writes are cut into segments; each one is merged with the present
 * contents if it is short, then sent as an address command followed by a data command.
 */
#include "bridge/spti_usb_p.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bridge/log.h"
#include "bridge/write_segments.h"
#include "dhandle_p.h"
#include "platform/win_error.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"

namespace {

using namespace protocol;

// Opcode -> pass-through direction.
const std::map<uint8_t, uint8_t>& direction_table() {
  // Built on the first call and shared afterwards; callers get a reference, so it must stay
  // static.
  static const std::map<uint8_t, uint8_t> table{
      {0xE2, SCSI_IOCTL_DATA_IN},
      {0xE3, SCSI_IOCTL_DATA_OUT},
      {0xE4, SCSI_IOCTL_DATA_IN},
      {0xE5, SCSI_IOCTL_DATA_OUT},
  };
  return table;
}

// The command pointer must lead to eight readable bytes: the array size in the parameter is not
// enforced by the compiler.
CdbBlock vendorCdb(uint8_t opcode, const uint8_t command[8], uint32_t length) {
  CdbBlock cdb;
  cdb.length() = kCdbLength;
  cdb.cdb()[0] = opcode;
  std::memcpy(cdb.cdb() + kCdbCommandByte, command, 8);
  le::put32(cdb.cdb() + kCdbLengthOffset, length);
  return cdb;
}

// CDB bytes 4-11 of a command built in place: code, sub-command 0, param.
void commandBytes(uint8_t out[8], uint8_t vndCmd, uint32_t param) {
  // Clearing first is what makes the sub-command and every byte outside code and parameter zero.
  std::memset(out, 0, 8);
  out[0] = vndCmd;
  // The parameter offset counts from the start of the CDB, while out begins at the command byte,
  // hence the subtraction.
  le::put32(out + (kCdbParamOffset - kCdbCommandByte), param);
}

}  // namespace

SptiUsb_p::SptiUsb_p() = default;
SptiUsb_p::~SptiUsb_p() = default;

// An opcode missing from the table is treated as a write to the device, so a new read opcode has
// to be entered there.
uint8_t SptiUsb_p::direction_of(uint8_t opcode) {
  const auto& table = direction_table();
  const auto it = table.find(opcode);
  return it != table.end() ? it->second : SCSI_IOCTL_DATA_OUT;
}

// The direction comes from CDB byte 0, so the opcode must be in place before this call.
int32_t SptiUsb_p::send_vendor_cmd(dHandle& device, const CdbBlock& cdb, void* data,
                                   uint32_t length, uint32_t timeout, uint8_t ignoreStatus,
                                   uint8_t* sense) {
  return scsi_pass_through(device, cdb, data, length, direction_of(cdb.cdb()[0]), timeout,
                           ignoreStatus, sense);
}

int32_t SptiUsb_p::read_flash(dHandle& device, const uint8_t command[8], uint32_t length,
                              void* data, uint32_t timeout, uint8_t ignoreStatus, uint8_t* sense) {
  const CdbBlock cdb = vendorCdb(kOpRead, command, length);
  const int32_t status = send_vendor_cmd(device, cdb, data, length, timeout, ignoreStatus, sense);
  // Status 2 is an expected answer to the boot mode query and is passed on without a log entry.
  // get_boot turns it into ROM mode, and fw_write_unlock takes its other block.
  if (status == 2 && command[0] == cmd::kBootMode) return status;
  if (status != 0) BL_LOG(LOG_CRITICAL, "Error: 0x%x. (VND_CMD = 0x%02x)", status, command[0]);
  return status;
}

int32_t SptiUsb_p::write_flash(dHandle& device, const uint8_t command[8], uint32_t length,
                               void* data, uint32_t timeout, uint8_t* sense) {
  const CdbBlock cdb = vendorCdb(kOpWrite, command, length);
  // Restart is the one write command sent with ignoreStatus set; the others are sent with 0.
  const uint8_t ignore = command[0] == cmd::kRestart ? 1 : 0;
  const int32_t status = send_vendor_cmd(device, cdb, data, length, timeout, ignore, sense);
  if (status != 0)
    BL_LOG(LOG_CRITICAL, "Error: 0x%x. (VND_CMD = 0x%02x, subcmd = 0x%02x)", status, command[0],
           command[1]);
  return status;
}

// Sends ignoreStatus 0 and no sense buffer. Callers that need ignoreStatus 1, such as get_boot,
// call read_flash directly.
int32_t SptiUsb_p::vendor_read(dHandle& device, uint8_t vndCmd, uint32_t param, void* data,
                               uint32_t length) {
  uint8_t command[8];
  commandBytes(command, vndCmd, param);
  return read_flash(device, command, length, data, cmd_timeout, 0, nullptr);
}

int32_t SptiUsb_p::vendor_write(dHandle& device, uint8_t vndCmd, uint32_t param, void* data,
                                uint32_t length) {
  uint8_t command[8];
  commandBytes(command, vndCmd, param);
  return write_flash(device, command, length, data, cmd_timeout, nullptr);
}

int32_t SptiUsb_p::read_reg(dHandle& device, uint32_t address, void* data, uint32_t length) {
  return vendor_read(device, cmd::kRegRead, address, data, length);
}

int32_t SptiUsb_p::write_reg(dHandle& device, uint32_t address, const void* data,
                             uint32_t length) {
  // The pass-through takes one non-const pointer for both directions, so the const has to be cast
  // away here.
  return vendor_write(device, cmd::kRegWrite, address, const_cast<void*>(data), length);
}

int32_t SptiUsb_p::read_mem(dHandle& device, uint32_t address, void* data, uint32_t length) {
  return vendor_read(device, cmd::kMemRead, address, data, length);
}

// Zero in misc_reg_base means "not resolved yet". The INQUIRY is sent once per handle state; after
// a failure the field stays zero and the next call tries again.
int32_t SptiUsb_p::get_misc_reg_base(dHandle& device) {
  dHandle_p* d = device.d_func();
  if (d->misc_reg_base != 0) return 0;
  uint8_t inquiry[36] = {};
  const int32_t status = InquiryProperty(device, inquiry, 10);
  if (status != 0) {
    BL_LOG(LOG_CRITICAL, "inquiry failed.");
    return status;
  }
  // Only revisions 1.00 and 2.00 use the old base. Whatever else the field holds, such as 1.01,
  // selects the new one.
  const bool oldBase = std::memcmp(inquiry + 32, "1.00", 4) == 0 ||
                       std::memcmp(inquiry + 32, "2.00", 4) == 0;
  d->misc_reg_base = oldBase ? kMiscRegBaseOld : kMiscRegBaseNew;
  return 0;
}

int32_t SptiUsb_p::read_misc_reg(dHandle& device, uint32_t offset, void* data, uint32_t length) {
  // A failure to find the base is reported as -1, not as the INQUIRY status, which
  // get_misc_reg_base has logged.
  if (get_misc_reg_base(device) != 0) return -1;
  return read_reg(device, device.d_func()->misc_reg_base + offset, data, length);
}

int32_t SptiUsb_p::write_misc_reg(dHandle& device, uint32_t offset, const void* data,
                                  uint32_t length) {
  if (get_misc_reg_base(device) != 0) return -1;
  return write_reg(device, device.d_func()->misc_reg_base + offset, data, length);
}

// Accepts data only when two reads in a row are equal, with at most four reads. The sequence A, B,
// B succeeds on the third read; A, B, A, B ends in an I/O error. After a failure the contents of
// data must not be used.
int32_t SptiUsb_p::read_mem_agreed(dHandle& device, uint32_t address, void* data, uint32_t length) {
  constexpr int kReads = 4;
  std::vector<uint8_t> previous(length);
  int32_t status = read_mem(device, address, previous.data(), length);
  // Starts at 1 because the read above counts as the first; if that one failed, the loop is
  // skipped and its status returned.
  for (int read = 1; status == 0 && read < kReads; ++read) {
    status = read_mem(device, address, data, length);
    if (status == 0 && std::memcmp(data, previous.data(), length) == 0) return 0;
    // The next read is compared with this one, not with the first.
    if (status == 0) std::memcpy(previous.data(), data, length);
  }
  if (status != 0) return status;
  BL_LOG(LOG_CRITICAL, "Error(0x%x) %u bytes at 0x%08x read differently %d times", platform::kErrorIoDevice, length,
         address, kReads);
  return platform::kErrorIoDevice;
}

// Writes one segment. Any failure returns 1; the text of the failed step goes to the log only.
int32_t SptiUsb_p::_write_data(dHandle& device, uint32_t address, const uint8_t* data,
                               uint32_t length, uint32_t transferSize) {
  try {
    // With 4 KiB pages, address 0x1010 gives offset 0x10 and base 0x1000.
    const uint32_t offset = address % kPageSize;
    const uint32_t base = address - offset;
    std::vector<uint8_t> page;
    uint8_t* payload = const_cast<uint8_t*>(data);
    // A short segment is filled up with what the device holds now. Here offset plus length must
    // not exceed transferSize, or the copy would overrun the page. A full segment goes out
    // unshifted from base, so its address must lie on a page boundary.
    if (length < transferSize) {
      page.assign(transferSize, 0);
      // The bytes around the new data are written back as read, so one misread would become
      // permanent. Hence the agreed read instead of a plain one.
      if (read_mem_agreed(device, base, page.data(), transferSize) != 0)
        throw std::runtime_error("Read data fail.");
      std::memcpy(page.data() + offset, data, length);
      payload = page.data();
    }
    uint8_t addressBytes[4];
    le::put32(addressBytes, base);
    // Must come before the data command, which carries parameter 0 and so names no address itself.
    if (vendor_write(device, cmd::kMemWriteAddr, base, addressBytes, 4) != 0)
      throw std::runtime_error("Write addr fail.");
    uint8_t command[8];
    commandBytes(command, cmd::kMemWriteData, 0);
    if (write_flash(device, command, transferSize, payload, cmd_timeout, nullptr) != 0)
      throw std::runtime_error("Write data fail.");
  } catch (const std::exception& e) {
    BL_LOG(LOG_CRITICAL, "%s", e.what());
    return 1;
  }
  return 0;
}

// Stops at the first segment that fails; those before it stay written.
int32_t SptiUsb_p::write_mem(dHandle& device, uint32_t address, const void* data,
                             uint32_t length, uint32_t chunk) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (const WriteSegment& segment : cut_write_segments(address, length, chunk)) {
    // The distance from the start address is also the position in the source: in a write from
    // 0x1000, the segment at 0x2000 takes its data from byte 0x1000.
    const int32_t status = _write_data(device, segment.address, bytes + (segment.address - address),
                                       segment.length, segment.transferSize);
    if (status != 0) return status;
  }
  return 0;
}

// Reads the whole parameter window and copies out at most kConfPageSize bytes; a longer buffer
// keeps its tail unchanged.
int32_t SptiUsb_p::read_conf_page(dHandle& device, void* buffer, uint32_t length) {
  std::vector<uint8_t> window(kParamWindowSize);
  const int32_t status = read_mem(device, kParamWindow, window.data(), kParamWindowSize);
  if (status != 0) return status;
  std::memcpy(buffer, window.data() + kConfPageOffset, std::min(length, kConfPageSize));
  return 0;
}

// Replaces the page inside a copy of the window and writes the whole window back. The bytes
// outside the page are rewritten too, so they must come from an agreed read.
int32_t SptiUsb_p::write_conf_page(dHandle& device, const void* buffer, uint32_t length) {
  std::vector<uint8_t> window(kParamWindowSize);
  const int32_t status = read_mem_agreed(device, kParamWindow, window.data(), kParamWindowSize);
  if (status != 0) return status;
  std::memcpy(window.data() + kConfPageOffset, buffer, std::min(length, kConfPageSize));
  return write_mem(device, kParamWindow, window.data(), kParamWindowSize, kPageSize);
}

// The size is input and output: the caller presets it, and it is replaced by a usable value even
// when the returned status is an error.
int32_t SptiUsb_p::get_fw_max_bufSize(dHandle& device, uint32_t* size) {
  uint8_t answer[4];
  le::put32(answer, *size);
  const int32_t status = vendor_read(device, cmd::kMaxBufSize, kMaxBufSelector, answer, 4);
  if (status != 0) BL_LOG(LOG_CRITICAL, "Fail or command not support.");
  // A failed read leaves the caller's preset value, clamped like any answer.
  uint32_t value = status == 0 ? le::get32(answer) : *size;
  // An answer of 0x20000 becomes 0x10000, and 0 becomes 0x1000.
  value = std::min<uint32_t>(value, 0x10000);
  value = std::max<uint32_t>(value, 0x1000);
  // No transfer may be longer than the host adapter takes, whatever the
  // firmware could handle.
  uint32_t hostLimit = 0;
  if (QueryMaxTransferLength(device, &hostLimit) == 0 && hostLimit != 0) value = std::min(value, hostLimit);
  *size = value;
  return status;
}

// The buffer must hold kDebugVarsLength bytes; no length is passed to check it.
int32_t SptiUsb_p::get_fw_dbgvars(dHandle& device, uint8_t* buffer) {
  const int32_t status = vendor_read(device, cmd::kDebugVars, 0, buffer, kDebugVarsLength);
  if (status != 0) BL_LOG(LOG_CRITICAL, "Error(%d)", status);
  return status;
}

int32_t SptiUsb_p::read_flash_id(dHandle& device, uint8_t id[4]) {
  const int32_t status = vendor_read(device, cmd::kFlashId, 0, id, 4);
  if (status != 0) BL_LOG(LOG_CRITICAL, "Read flash id is not support.");
  return status;
}

// Works by reading a block chosen by the boot mode. The bytes read are thrown away, and only the
// status of the read counts.
int32_t SptiUsb_p::fw_write_unlock(dHandle& device) {
  uint8_t rawMode = 0;
  uint8_t command[8];
  commandBytes(command, cmd::kBootMode, 0);
  const int32_t modeStatus = read_flash(device, command, 1, &rawMode, cmd_timeout, 1, nullptr);
  // A failed mode query does not end the call: it selects the same block as ROM or golden mode.
  const MemBlock block = (modeStatus == 0 && rawMode == kUnlockRawBootModeFlash) ? kUnlockBlockFlash
                                                                               : kUnlockBlockRomOrGolden;
  std::vector<uint8_t> scratch(block.length);
  const int32_t status = read_mem(device, block.address, scratch.data(), block.length);
  if (status != 0) BL_LOG(LOG_CRITICAL, "Error(%d)", status);
  return status;
}
