// Reading firmware image files: the signature block with its CRC check and
// the version record.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "bridge/fw_image_crc.h"
#include "bridge/log.h"
#include "bridge/sptiupdate_p.h"

namespace fw = protocol::fwimage;

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Binary mode matters on Windows, where text mode would translate line ends and change the bytes
// the CRC covers.
File openForRead(const std::string& path) { return File(std::fopen(path.c_str(), "rb")); }

// A file that ends inside the checked range is damaged even when the bytes
// that exist happen to match.
bool crcMatches(const FwSignature& sig, const ImageCrcResult& crc) {
  return crc.crc == sig.crc32() && crc.bytesRead == sig.crc_length();
}

std::string crcMismatchText(const FwSignature& sig, const ImageCrcResult& crc) {
  // The fixed text and three ten-digit numbers fit; snprintf would cut a longer text rather than
  // overrun.
  char text[160];
  std::snprintf(text, sizeof text,
                "CRC Error: when reading %u. CRC Error: chkCRCval = %u. CRC Error: fwsig.CRC32 = %u",
                crc.bytesRead, crc.crc, sig.crc32());
  return text;
}

}  // namespace

// The buffer must hold count bytes. It is filled before the CRC is checked, so its contents count
// only if the result is 0.
int32_t SptiUpdate_p::get_fwsig_from_bin(const std::string& image, uint8_t* buffer, uint32_t count,
                                         bool checkCrc) {
  File file = openForRead(image);
  if (!file) {
    BL_LOG(LOG_CRITICAL, "%s", "Unable to open binfile for read.");
    return -1;
  }
  // A file shorter than count fails here.
  if (std::fread(buffer, 1, count, file.get()) != count) {
    BL_LOG(LOG_CRITICAL, "%s", "Read binfile failed.");
    return -1;
  }
  if (!checkCrc) return 0;
  FwSignature sig;
  // The smaller of the two sizes is copied, so a large count can't overrun the block.
  std::copy(buffer, buffer + std::min<uint32_t>(count, fw::kSignatureSize), sig.bytes.begin());
  // The checked range and the expected value both come from the block just read.
  const ImageCrcResult crc = crcOfFileRange(file.get(), sig.crc_offset(), sig.crc_length());
  if (!crcMatches(sig, crc)) {
    BL_LOG(LOG_CRITICAL, "%s", crcMismatchText(sig, crc).c_str());
    return -1;
  }
  return 0;
}

// The same check for an image already in memory. As there, sig is overwritten before the CRC is
// compared.
int32_t SptiUpdate_p::get_fwsig_from_bytes(const uint8_t* image, size_t size, FwSignature* sig) {
  // Guards the copy below, which takes a full block whatever the size.
  if (size < fw::kSignatureSize) {
    BL_LOG(LOG_CRITICAL, "%s", "Read binfile failed.");
    return -1;
  }
  std::copy(image, image + fw::kSignatureSize, sig->bytes.begin());
  const ImageCrcResult crc = crcOfBytes(image, size, sig->crc_offset(), sig->crc_length());
  if (!crcMatches(*sig, crc)) {
    BL_LOG(LOG_CRITICAL, "%s", crcMismatchText(*sig, crc).c_str());
    return -1;
  }
  return 0;
}

// Reads only the version bytes at their fixed offset, without a CRC check. The record is written
// on success only.
int32_t SptiUpdate_p::get_fw_ver_from_bin(const std::string& image, FwVersionRecord* record) {
  File file = openForRead(image);
  if (!file) {
    BL_LOG(LOG_CRITICAL, "%s", "Unable to open binfile for read.");
    return -1;
  }
  uint8_t bytes[kFwVersionRecordSize];
  if (std::fseek(file.get(), fw::kVersion, SEEK_SET) != 0 ||
      std::fread(bytes, 1, sizeof bytes, file.get()) != sizeof bytes) {
    BL_LOG(LOG_CRITICAL, "%s", "Read binfile failed.");
    return -1;
  }
  *record = fwVersionFromBytes(bytes);
  return 0;
}
