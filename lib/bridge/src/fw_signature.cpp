/*
 * Gives typed access to the fields of a raw signature block. Getters decode straight from `bytes`
 * and setters encode back into it, so the array is the sole state and can be read from or copied
 * into an image as it is. No value is checked here, and changing a field does not refresh the
 * stored CRC.
 */
#include "bridge/fw_signature.h"

#include "protocol/le.h"

namespace fw = protocol::fwimage;

uint32_t FwSignature::magic() const { return le::get32(&bytes[fw::kMagic]); }
uint32_t FwSignature::kind() const { return le::get32(&bytes[fw::kKind]); }
uint8_t FwSignature::chip_code() const { return bytes[fw::kChipCode]; }
uint32_t FwSignature::crc32() const { return le::get32(&bytes[fw::kCrc32]); }
uint32_t FwSignature::crc_offset() const { return le::get32(&bytes[fw::kCrcOffset]); }
uint32_t FwSignature::crc_length() const { return le::get32(&bytes[fw::kCrcLength]); }

// A region takes 12 bytes, three 32-bit words in the order source offset, flash offset, length;
// writeRegion must keep the same order.
static ImageRegion readRegion(const uint8_t* p) {
  return {le::get32(p), le::get32(p + 4), le::get32(p + 8)};
}

static void writeRegion(uint8_t* p, const ImageRegion& r) {
  le::put32(p, r.src);
  le::put32(p + 4, r.flash);
  le::put32(p + 8, r.len);
}

ImageRegion FwSignature::region_a() const { return readRegion(&bytes[fw::kRegionA]); }
ImageRegion FwSignature::region_b() const { return readRegion(&bytes[fw::kRegionB]); }
FwVersionRecord FwSignature::version() const { return fwVersionFromBytes(&bytes[fw::kVersion]); }

void FwSignature::set_magic(uint32_t v) { le::put32(&bytes[fw::kMagic], v); }
void FwSignature::set_kind(uint32_t v) { le::put32(&bytes[fw::kKind], v); }
void FwSignature::set_chip_code(uint8_t v) { bytes[fw::kChipCode] = v; }
void FwSignature::set_crc32(uint32_t v) { le::put32(&bytes[fw::kCrc32], v); }

// Only the range is stored; computing the CRC over it and calling set_crc32 is left to the caller.
void FwSignature::set_crc_range(uint32_t offset, uint32_t length) {
  le::put32(&bytes[fw::kCrcOffset], offset);
  le::put32(&bytes[fw::kCrcLength], length);
}

void FwSignature::set_region_a(const ImageRegion& r) { writeRegion(&bytes[fw::kRegionA], r); }
void FwSignature::set_region_b(const ImageRegion& r) { writeRegion(&bytes[fw::kRegionB], r); }
void FwSignature::set_version(const FwVersionRecord& v) { fwVersionToBytes(v, &bytes[fw::kVersion]); }

// The magic alone does not settle the target, so the kind is passed along with it.
int32_t fwsig_boot_target(const FwSignature& sig) {
  return fw::bootTargetOf(sig.magic(), sig.kind());
}
