/*
 * Passes register, memory, flash and configuration page calls on to an owned SptiUsb_p and returns
 * its status unchanged. No argument is checked and no result altered on the way, so limits and
 * failures are those of the SptiUsb_p methods.
 */
#include "bridge/spti_usb.h"

#include "bridge/spti_usb_p.h"

SptiUsb::SptiUsb() : d(std::make_unique<SptiUsb_p>()) {}
// Defaulted here because unique_ptr needs the complete SptiUsb_p to delete it.
SptiUsb::~SptiUsb() = default;

int32_t SptiUsb::read_reg(dHandle& device, uint32_t address, void* data, uint32_t length) {
  return d->read_reg(device, address, data, length);
}
int32_t SptiUsb::write_reg(dHandle& device, uint32_t address, const void* data, uint32_t length) {
  return d->write_reg(device, address, data, length);
}
int32_t SptiUsb::read_mem(dHandle& device, uint32_t address, void* data, uint32_t length) {
  return d->read_mem(device, address, data, length);
}
int32_t SptiUsb::write_mem(dHandle& device, uint32_t address, const void* data, uint32_t length,
                           uint32_t chunk) {
  return d->write_mem(device, address, data, length, chunk);
}
int32_t SptiUsb::read_misc_reg(dHandle& device, uint32_t offset, void* data, uint32_t length) {
  return d->read_misc_reg(device, offset, data, length);
}
int32_t SptiUsb::write_misc_reg(dHandle& device, uint32_t offset, const void* data, uint32_t length) {
  return d->write_misc_reg(device, offset, data, length);
}
int32_t SptiUsb::read_conf_page(dHandle& device, void* buffer, uint32_t length) {
  return d->read_conf_page(device, buffer, length);
}
int32_t SptiUsb::write_conf_page(dHandle& device, const void* buffer, uint32_t length) {
  return d->write_conf_page(device, buffer, length);
}
int32_t SptiUsb::get_fw_max_bufSize(dHandle& device, uint32_t* size) {
  return d->get_fw_max_bufSize(device, size);
}
// No length goes along with the buffer, so its size cannot be checked by the callee.
int32_t SptiUsb::get_fw_dbgvars(dHandle& device, uint8_t* buffer) {
  return d->get_fw_dbgvars(device, buffer);
}
// The array parameter is really a pointer; the compiler does not enforce the four bytes.
int32_t SptiUsb::read_flash_id(dHandle& device, uint8_t id[4]) { return d->read_flash_id(device, id); }
int32_t SptiUsb::fw_write_unlock(dHandle& device) { return d->fw_write_unlock(device); }
