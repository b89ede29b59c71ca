// The bridge's vendor commands: register, memory and flash-window access,
// the parameter window, transfer size, debug variables, flash identification
// and the write unlock. Every operation takes the device first and returns
// 0 or the failing status (the transport's, or -1 where noted).
#pragma once

#include <cstdint>
#include <map>

#include "bridge/dhandle.h"
#include "bridge/fw_signature.h"
#include "bridge/fw_version_record.h"
#include "bridge/ic_series.h"
#include "bridge/scsi_transport.h"

class SptiUsb_p {
 public:
  SptiUsb_p();
  virtual ~SptiUsb_p();

  // Time-out of every vendor command, seconds.
  const uint32_t cmd_timeout = 10;

  // Direction of a vendor opcode; an opcode not in the table is sent out.
  static uint8_t direction_of(uint8_t opcode);

  // Sends a vendor CDB in the direction its opcode gives.
  [[nodiscard]] int32_t send_vendor_cmd(dHandle& device, const CdbBlock& cdb, void* data,
                                        uint32_t length, uint32_t timeout, uint8_t ignoreStatus,
                                        uint8_t* sense);

  // Generic read (0xE2) and write (0xE3): `command` is copied to CDB bytes
  // 4-11, `length` to bytes 12-15. Failures are logged here.
  [[nodiscard]] int32_t read_flash(dHandle& device, const uint8_t command[8], uint32_t length,
                                   void* data, uint32_t timeout, uint8_t ignoreStatus,
                                   uint8_t* sense);
  [[nodiscard]] int32_t write_flash(dHandle& device, const uint8_t command[8], uint32_t length,
                                    void* data, uint32_t timeout, uint8_t* sense);

  // One read or write built in place: command code, 32-bit parameter, length.
  [[nodiscard]] int32_t vendor_read(dHandle& device, uint8_t vndCmd, uint32_t param, void* data,
                                    uint32_t length);
  [[nodiscard]] int32_t vendor_write(dHandle& device, uint8_t vndCmd, uint32_t param, void* data,
                                     uint32_t length);

  [[nodiscard]] int32_t read_reg(dHandle& device, uint32_t address, void* data, uint32_t length);
  [[nodiscard]] int32_t write_reg(dHandle& device, uint32_t address, const void* data,
                                  uint32_t length);
  [[nodiscard]] int32_t read_mem(dHandle& device, uint32_t address, void* data, uint32_t length);
  // read_mem for bytes that are written back (a read-modify-write): two
  // reads in a row must agree (up to four reads), else 1117, so that a read
  // corrupted on its way is never written back into the device.
  [[nodiscard]] int32_t read_mem_agreed(dHandle& device, uint32_t address, void* data, uint32_t length);

  // Makes sure the device's register base is known (INQUIRY on first use).
  [[nodiscard]] int32_t get_misc_reg_base(dHandle& device);
  // -1 when the register base cannot be found.
  [[nodiscard]] int32_t read_misc_reg(dHandle& device, uint32_t offset, void* data, uint32_t length);
  [[nodiscard]] int32_t write_misc_reg(dHandle& device, uint32_t offset, const void* data,
                                       uint32_t length);

  // One segment inside one transfer that starts at a 4 KiB boundary; 0 or 1.
  [[nodiscard]] int32_t _write_data(dHandle& device, uint32_t address, const uint8_t* data,
                                    uint32_t length, uint32_t transferSize);
  // Any amount, in segments of at most `chunk` bytes (a multiple of 4096);
  // 0 or the first failing segment's result (1).
  [[nodiscard]] int32_t write_mem(dHandle& device, uint32_t address, const void* data,
                                  uint32_t length, uint32_t chunk);

  // The configuration page half of the parameter window (at most 2048 bytes).
  [[nodiscard]] int32_t read_conf_page(dHandle& device, void* buffer, uint32_t length);
  [[nodiscard]] int32_t write_conf_page(dHandle& device, const void* buffer, uint32_t length);

  // Largest transfer the firmware takes; *size always ends within 4096..65536.
  [[nodiscard]] int32_t get_fw_max_bufSize(dHandle& device, uint32_t* size);
  [[nodiscard]] int32_t get_fw_dbgvars(dHandle& device, uint8_t* buffer /* 116 bytes */);
  [[nodiscard]] int32_t read_flash_id(dHandle& device, uint8_t id[4]);
  [[nodiscard]] int32_t fw_write_unlock(dHandle& device);

  // --- Identification: chip model, firmware, boot mode, link ---

  // Version record (command 0xA5, status ignored: fails only when the
  // transport cannot send).
  [[nodiscard]] int32_t get_fw_ver(dHandle& device, FwVersionRecord* record);
  // Boot mode (command 0xA6, status ignored); any raw value but 1 and 2,
  // and a failed transfer, give BOOT_ROM. Always 0.
  int32_t get_boot(dHandle& device, int32_t* mode);
  // Speed from the USB 3 link state register; *speed is 0 on failure.
  [[nodiscard]] int32_t get_usb3_lnkspeed(dHandle& device, int32_t* speed);
  // INQUIRY peripheral type 5: the bridge presents a CD-ROM drive.
  bool is_cdrom_mode(dHandle& device);
  // INQUIRY product revision is one of the family's six.
  bool is_target(dHandle& device);
  // Reads the identification registers and matches the model table: 0 and
  // the model; -2 and the empty model when no row matches; -1 when a read
  // failed.
  [[nodiscard]] int32_t get_icnode(dHandle& device, IcModel* model);
  // True when get_icnode gave 0; *series holds the model or the empty one.
  bool check_icseries(dHandle& device, ICSeries* series);
  [[nodiscard]] int32_t read_hwid(dHandle& device, uint32_t* value);
  [[nodiscard]] int32_t read_intID(dHandle& device, uint32_t* value);
  [[nodiscard]] int32_t read_pkgtype(dHandle& device, uint32_t* value);
  [[nodiscard]] int32_t hwdma_is_enabled(dHandle& device, uint8_t* flag);
  [[nodiscard]] int32_t hwdma_set_enable(dHandle& device, uint8_t wanted);

  // --- Boot block ---

  // Writes the boot signature block (the first `length` bytes of the
  // parameter window, keeping the configuration page), or sends the
  // boot-ROM request when the block carries the ROM request marker.
  [[nodiscard]] int32_t write_fwsig(dHandle& device, const FwSignature& block, uint32_t length);
};
