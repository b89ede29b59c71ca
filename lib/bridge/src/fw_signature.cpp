#include "bridge/fw_signature.h"

#include "protocol/le_bytes.h"

namespace fw = protocol::fwimage;

uint32_t FwSignature::magic() const { return readLe32(&bytes[fw::kMagic]); }
uint32_t FwSignature::kind() const { return readLe32(&bytes[fw::kKind]); }
uint8_t FwSignature::chip_code() const { return bytes[fw::kChipCode]; }
uint32_t FwSignature::crc32() const { return readLe32(&bytes[fw::kCrc32]); }
uint32_t FwSignature::crc_offset() const { return readLe32(&bytes[fw::kCrcOffset]); }
uint32_t FwSignature::crc_length() const { return readLe32(&bytes[fw::kCrcLength]); }

static ImageRegion readRegion(const uint8_t* p) {
  return {readLe32(p), readLe32(p + 4), readLe32(p + 8)};
}

static void writeRegion(uint8_t* p, const ImageRegion& r) {
  writeLe32(p, r.src);
  writeLe32(p + 4, r.flash);
  writeLe32(p + 8, r.len);
}

ImageRegion FwSignature::region_a() const { return readRegion(&bytes[fw::kRegionA]); }
ImageRegion FwSignature::region_b() const { return readRegion(&bytes[fw::kRegionB]); }
FwVersionRecord FwSignature::version() const { return fwVersionFromBytes(&bytes[fw::kVersion]); }

void FwSignature::set_magic(uint32_t v) { writeLe32(&bytes[fw::kMagic], v); }
void FwSignature::set_kind(uint32_t v) { writeLe32(&bytes[fw::kKind], v); }
void FwSignature::set_chip_code(uint8_t v) { bytes[fw::kChipCode] = v; }
void FwSignature::set_crc32(uint32_t v) { writeLe32(&bytes[fw::kCrc32], v); }

void FwSignature::set_crc_range(uint32_t offset, uint32_t length) {
  writeLe32(&bytes[fw::kCrcOffset], offset);
  writeLe32(&bytes[fw::kCrcLength], length);
}

void FwSignature::set_region_a(const ImageRegion& r) { writeRegion(&bytes[fw::kRegionA], r); }
void FwSignature::set_region_b(const ImageRegion& r) { writeRegion(&bytes[fw::kRegionB], r); }
void FwSignature::set_version(const FwVersionRecord& v) { fwVersionToBytes(v, &bytes[fw::kVersion]); }

int32_t fwsig_boot_target(const FwSignature& sig) {
  return fw::bootTargetOf(sig.magic(), sig.kind());
}
