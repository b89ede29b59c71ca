// Public face of the vendor command set; forwards to one SptiUsb_p.
#pragma once

#include <cstdint>
#include <memory>

#include "bridge/dhandle.h"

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

 private:
  std::unique_ptr<SptiUsb_p> d;
};
