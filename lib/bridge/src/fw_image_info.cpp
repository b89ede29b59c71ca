#include "bridge/fw_image_info.h"

#include <cstdio>

#include "bridge/fw_image_check.h"
#include "bridge/fw_image_crc.h"

namespace fw = protocol::fwimage;

static std::string regionProblem(const char* name, const ImageRegion& r, int64_t fileSize) {
  if (r.len == 0) return {};
  if (int64_t{r.src} + r.len > fileSize) {
    char text[160];
    std::snprintf(text, sizeof text, "region %s (0x%X + 0x%X) reaches beyond the file (0x%llX bytes)",
                  name, r.src, r.len, static_cast<unsigned long long>(fileSize));
    return text;
  }
  return {};
}

std::string fwImageLayoutProblem(const FwSignature& sig, int64_t fileSize) {
  if (sig.region_a().len == 0) return "region A is empty";
  std::string problem = regionProblem("A", sig.region_a(), fileSize);
  if (problem.empty()) problem = regionProblem("B", sig.region_b(), fileSize);
  return problem;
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
  info.crcOk = crc.crc == info.sig.crc32() && crc.bytesRead == info.sig.crc_length();
  for (uint8_t series = 1; series <= 8; ++series) {
    if (fwsig_fits_series(info.sig, series, false)) info.normalSeries.push_back(series);
    if (fwsig_fits_series(info.sig, series, true)) info.goldenSeries.push_back(series);
  }
  info.layoutProblem = fwImageLayoutProblem(info.sig, info.fileSize);
  return info;
}
