// Public face of the Opal support; forwards to one OpalSed_p. Creating it
// creates the MBR write context. Statuses as OpalSed_p's.
#pragma once

#include <cstdint>
#include <memory>

#include "bridge/dhandle.h"

class OpalSed_p;

class OpalSed {
 public:
  OpalSed();
  virtual ~OpalSed();
  OpalSed(const OpalSed&) = delete;
  OpalSed& operator=(const OpalSed&) = delete;

  [[nodiscard]] int32_t mbr_isEnabled(dHandle& device, bool* enabled, bool* msid_ok);
  [[nodiscard]] int32_t mbr_clean_with_msid(dHandle& device);
  [[nodiscard]] int32_t mbr_write_init(dHandle& device, const uint32_t* totalSize);
  [[nodiscard]] int32_t mbr_write_prepare(uint32_t offset, uint8_t** data, uint32_t* length);
  [[nodiscard]] int32_t mbr_write_chunk(dHandle& device);
  [[nodiscard]] int32_t mbr_done(dHandle& device);

  OpalSed_p& d_func() { return *d; }

 private:
  std::unique_ptr<OpalSed_p> d;
};
