// Public face of the vendor command set; forwards to one SptiUsb_p.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bridge/dhandle.h"
#include "bridge/fw_version_record.h"
#include "bridge/ic_series.h"

class SptiUsb_p;

class SptiUsb {
 public:
  SptiUsb();
  virtual ~SptiUsb();

  [[nodiscard]] int32_t read_reg(dHandle& device, uint32_t address, void* data, uint32_t length);
  [[nodiscard]] int32_t write_reg(dHandle& device, uint32_t address, const void* data, uint32_t length);
  [[nodiscard]] int32_t read_mem(dHandle& device, uint32_t address, void* data, uint32_t length);
  [[nodiscard]] int32_t write_mem(dHandle& device, uint32_t address, const void* data,
                                  uint32_t length, uint32_t chunk);
  [[nodiscard]] int32_t read_misc_reg(dHandle& device, uint32_t offset, void* data, uint32_t length);
  [[nodiscard]] int32_t write_misc_reg(dHandle& device, uint32_t offset, const void* data,
                                       uint32_t length);
  [[nodiscard]] int32_t read_conf_page(dHandle& device, void* buffer, uint32_t length);
  [[nodiscard]] int32_t write_conf_page(dHandle& device, const void* buffer, uint32_t length);
  [[nodiscard]] int32_t get_fw_max_bufSize(dHandle& device, uint32_t* size);
  [[nodiscard]] int32_t get_fw_dbgvars(dHandle& device, uint8_t* buffer);
  [[nodiscard]] int32_t read_flash_id(dHandle& device, uint8_t id[4]);
  [[nodiscard]] int32_t fw_write_unlock(dHandle& device);

  // --- Identification ---

  [[nodiscard]] int32_t get_fw_ver(dHandle& device, FwVersionRecord* record);
  // "M.m.p" and "YYYY.MM.DD"; either pointer may be null. On failure the
  // texts are untouched and the status is returned.
  [[nodiscard]] int32_t get_fwver_str(dHandle& device, std::string* version, std::string* date);
  // "<vendor> <product>" from INQUIRY, trailing spaces removed.
  [[nodiscard]] int32_t get_device_str(dHandle& device, std::string* text);
  int32_t get_boot(dHandle& device, int32_t* mode);
  // "Rom", "Flash", "Golden" ("Rom" for a value without a name).
  int32_t get_boot_str(dHandle& device, std::string* text);
  [[nodiscard]] int32_t get_usb3_lnkspeed(dHandle& device, int32_t* speed);
  // The speed's name; the text is untouched when the read fails.
  int32_t get_lnkspeed_str(dHandle& device, std::string* text);
  bool is_cdrom_mode(dHandle& device);
  bool is_target(dHandle& device);
  bool check_icseries(dHandle& device, ICSeries* series);
  // The track identifier, drawn and written when the bridge has none yet.
  // 0 or the failing status (-1 when it cannot be read).
  [[nodiscard]] int32_t write_trackID_autogen(dHandle& device, uint32_t* id);
  [[nodiscard]] int32_t hwdma_set_enable(dHandle& device, uint8_t wanted);

 private:
  std::unique_ptr<SptiUsb_p> d;
};
