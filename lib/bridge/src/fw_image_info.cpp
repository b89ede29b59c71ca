/*
 * Reads the signature of an image file and gathers a report: CRC result, fitting chip series and
 * the first layout problem found. An unreadable or too short file sets `error` and ends the
 * inspection early; a bad CRC or layout is recorded while the rest is still filled in.
 */
#include "bridge/fw_image_info.h"

#include <cstdio>

#include "bridge/fw_image_check.h"
#include "bridge/fw_image_crc.h"

namespace fw = protocol::fwimage;

// Flash offsets are 24 bits wide.
constexpr uint64_t kFlashAddressRange = 0x1000000;

static std::string regionProblem(const char* name, const ImageRegion& r, int64_t fileSize) {
  if (r.len == 0) return {};
  char text[160];
  // Widened to 64 bits before adding, since 0xFFFFFFFF + 1 would wrap to 0 in 32 bits and pass as
  // inside the file.
  if (int64_t{r.src} + r.len > fileSize) {
    std::snprintf(text, sizeof text, "region %s (0x%X + 0x%X) reaches beyond the file (0x%llX bytes)",
                  name, r.src, r.len, static_cast<unsigned long long>(fileSize));
    return text;
  }
  if (uint64_t{r.flash} + r.len > kFlashAddressRange) {
    std::snprintf(text, sizeof text,
                  "region %s (flash 0x%X + 0x%X) maps outside the flash's 16 MiB address range",
                  name, r.flash, r.len);
    return text;
  }
  return {};
}

static bool overlap(uint64_t start1, uint32_t len1, uint64_t start2, uint32_t len2) {
  // The ranges are half-open, so neighbours may touch: 0x1000 + 0x1000 ends at 0x2000, which does
  // not overlap a region starting there.
  return start1 < start2 + len2 && start2 < start1 + len1;
}

std::string fwImageLayoutProblem(const FwSignature& sig, int64_t fileSize) {
  const ImageRegion a = sig.region_a();
  const ImageRegion b = sig.region_b();
  // Region A is mandatory, whereas an empty region B is accepted and left out of the overlap
  // tests.
  if (a.len == 0) return "region A is empty";
  std::string problem = regionProblem("A", a, fileSize);
  if (problem.empty()) problem = regionProblem("B", b, fileSize);
  if (!problem.empty()) return problem;
  if (b.len != 0 && overlap(a.src, a.len, b.src, b.len)) return "regions A and B overlap in the file";
  if (b.len != 0 && overlap(a.flash, a.len, b.flash, b.len)) return "regions A and B overlap in flash";
  return {};
}

FwImageInfo inspectFwImage(const std::string& path) {
  FwImageInfo info;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    info.error = "cannot open the file";
    return info;
  }
  info.fileSize = get_bin_size(path);
  if (std::fread(info.sig.bytes.data(), 1, fw::kSignatureSize, file) != fw::kSignatureSize) {
    info.error = "the file is shorter than its 2048-byte signature block";
    std::fclose(file);
    return info;
  }
  const ImageCrcResult crc = crcOfFileRange(file, info.sig.crc_offset(), info.sig.crc_length());
  std::fclose(file);
  info.crcComputed = crc.crc;
  info.crcBytesRead = crc.bytesRead;
  // The byte count must match too, because a range running past the end of the file yields a CRC
  // over fewer bytes than the signature declares.
  info.crcOk = crc.crc == info.sig.crc32() && crc.bytesRead == info.sig.crc_length();
  for (uint8_t series = 1; series <= 8; ++series) {
    if (fwsig_fits_series(info.sig, series, false)) info.normalSeries.push_back(series);
    if (fwsig_fits_series(info.sig, series, true)) info.goldenSeries.push_back(series);
  }
  info.layoutProblem = fwImageLayoutProblem(info.sig, info.fileSize);
  return info;
}
