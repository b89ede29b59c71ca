#include "bridge/fw_version_record.h"

#include "protocol/le_bytes.h"

FwVersionRecord fwVersionFromBytes(const uint8_t* bytes) {
  FwVersionRecord r;
  r.major = readLe32(bytes);
  r.minor = readLe32(bytes + 4);
  r.patch = readLe32(bytes + 8);
  r.reserved = readLe32(bytes + 12);
  r.build_date = readLe32(bytes + 16);
  return r;
}

void fwVersionToBytes(const FwVersionRecord& record, uint8_t* bytes) {
  writeLe32(bytes, record.major);
  writeLe32(bytes + 4, record.minor);
  writeLe32(bytes + 8, record.patch);
  writeLe32(bytes + 12, record.reserved);
  writeLe32(bytes + 16, record.build_date);
}
