/*
 * Passes each call unchanged to the OpalSed_p object, which keeps the state between calls. A write
 * runs in order: mbr_write_init sets up the context, mbr_write_prepare and mbr_write_chunk
 * alternate for each chunk, and mbr_done closes it.
 */
#include "opal/opal_sed.h"

#include "opal/opal_sed_p.h"

OpalSed::OpalSed() : d(std::make_unique<OpalSed_p>()) {}
// Defined here because deleting OpalSed_p needs its complete type.
OpalSed::~OpalSed() = default;

int32_t OpalSed::mbr_isEnabled(dHandle& device, bool* enabled, bool* msid_ok) {
  return d->mbr_isEnabled(device, enabled, msid_ok);
}

int32_t OpalSed::mbr_clean_with_msid(dHandle& device) { return d->mbr_clean_with_msid(device); }

int32_t OpalSed::mbr_write_init(dHandle& device, const uint32_t* totalSize) {
  return d->mbr_write_init(device, totalSize);
}

int32_t OpalSed::mbr_write_prepare(uint32_t offset, uint8_t** data, uint32_t* length) {
  return d->mbr_write_prepare(offset, data, length);
}

int32_t OpalSed::mbr_write_chunk(dHandle& device) { return d->mbr_write_chunk(device); }

int32_t OpalSed::mbr_done(dHandle& device) { return d->mbr_done(device); }
