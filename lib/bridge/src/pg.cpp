/*
 * Forwards the public configuration calls to the PG_p object it owns, and fixes the tag to
 * kPgTagSerial for the serial functions. The serial text comes from the book that an earlier read
 * or encoding left in that object.
 */
#include "bridge/pg.h"

#include "bridge/pg_key_table.h"
#include "bridge/pg_p.h"

PG::PG() : d(std::make_unique<PG_p>()) {}

PG::~PG() = default;

int PG::PGParam_Encode_Buf(const std::string& cfgPath, uint8_t* buffer, uint32_t size,
                           uint32_t major, uint32_t minor, uint32_t patch) {
  return d->PGParam_Encode_Buf(cfgPath, buffer, size, major, minor, patch);
}

std::string PG::check_cfg(const std::string& cfgPath, uint32_t major, uint32_t minor, uint32_t patch,
                          bool serialRequired) {
  // An unreadable file also gives an empty string, the same result as a book without problems.
  if (d->PGParam_Read(cfgPath, major, minor, patch) != 0) return {};
  return d->check_values(cfgPath, serialRequired);
}

int PG::write_inc_serial_str(const std::string& cfgPath, int32_t increment) {
  return d->write_inc_serial_str(cfgPath, increment, kPgTagSerial);
}

int PG::write_drawn_serial_str(const std::string& cfgPath, const SerialDraw& draw, std::string* error) {
  return d->write_drawn_serial_str(cfgPath, draw, kPgTagSerial, error);
}

int PG::encode_advanced_page(const std::string& cfgPath, uint8_t* buffer, uint32_t size, uint32_t major,
                             uint32_t minor, uint32_t patch) {
  // Unlike PGParam_Encode_Buf, this path does not read cfgPath; it encodes the values already
  // loaded or set.
  return d->PGParam_Encode_Nodes(cfgPath, buffer, size, major, minor, patch);
}

std::string PG::get_serial_text() const { return d->get_param_text(kPgTagSerial); }
