// The bridge's eFuse: the IC identifier every chip carries and the user
// UUID area programmed once in production.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bridge/dhandle.h"

class SptiUsb_p;

// Results of the eFuse writes besides 0 and the transport's statuses.
constexpr int32_t kEfuseAlreadyProgrammed = -1;
constexpr int32_t kEfuseRandomSourceFailed = -2;  // nothing was written

class SptiPeriph {
 public:
  SptiPeriph();
  virtual ~SptiPeriph();

  // The 32-bit IC identifier: from eFuse offset 0xFC in the boot ROM, from
  // the running firmware (command 0xC3) otherwise. *id is 0xFFFFFFFF until
  // read. 0 or the failing status.
  [[nodiscard]] int32_t efuse_read_ic_uuid(dHandle& device, uint32_t* id);
  // Programs `count` bytes from `offset` upwards, each only while it still
  // reads 0xFF. 0; kEfuseAlreadyProgrammed (-1) when a byte is already
  // programmed (the bytes before it stay programmed); or the failing
  // status. `data` may be changed.
  [[nodiscard]] int32_t efuse_write(dHandle& device, uint16_t offset, uint8_t* data, uint32_t count);
  // Generates a random version-4 UUID and programs it at offset 0x80.
  // *text (may be null) receives its canonical text. The status of
  // efuse_write, or kEfuseRandomSourceFailed (-2, nothing written) when the
  // system's random source fails.
  [[nodiscard]] int32_t efuse_write_user_uuid(dHandle& device, std::string* text = nullptr);

 private:
  [[nodiscard]] int32_t efuse_read(dHandle& device, uint16_t offset, void* data, uint32_t length);
  // True (and logged) when the byte at `address` is not 0xFF any more.
  bool efuse_is_written(uint16_t address, uint8_t value);

  std::unique_ptr<SptiUsb_p> d;
};
