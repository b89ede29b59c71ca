/*
 * Converts a version record to and from five consecutive 32-bit words. Callers must provide 20
 * bytes, and both directions must keep the same field order.
 */
#include "bridge/fw_version_record.h"

#include "protocol/le.h"

FwVersionRecord fwVersionFromBytes(const uint8_t* bytes) {
  FwVersionRecord r;
  r.major = le::get32(bytes);
  r.minor = le::get32(bytes + 4);
  r.patch = le::get32(bytes + 8);
  r.reserved = le::get32(bytes + 12);
  r.build_date = le::get32(bytes + 16);
  return r;
}

void fwVersionToBytes(const FwVersionRecord& record, uint8_t* bytes) {
  le::put32(bytes, record.major);
  le::put32(bytes + 4, record.minor);
  le::put32(bytes + 8, record.patch);
  le::put32(bytes + 12, record.reserved);
  le::put32(bytes + 16, record.build_date);
}
