// A firmware image file as it could come from anywhere: its signature
// block, CRC range and regions. The input is checked as it is and once more
// with its CRC made right, so the layout checks and the writer's cutting of
// the image into pieces see every layout. Whatever the checks accept must
// cut into pieces that lie inside the file, map inside the 24-bit flash
// range and end; the file inspection must agree with the in-memory check.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/fw_image_builder.h"
#include "bridge/fw_image_check.h"
#include "bridge/fw_image_crc.h"
#include "bridge/fw_image_info.h"
#include "bridge/fw_version_text.h"
#include "bridge/image_regions.h"
#include "bridge/sptiupdate_p.h"
#include "protocol/le.h"
#include "scratch.h"

namespace fw = protocol::fwimage;

namespace {

// Transfer sizes the firmware may give (4096..65536, any multiple of 4096).
uint32_t maxBufOf(const std::vector<uint8_t>& image) {
  return 4096u * (1u + (image.size() > fw::kSignatureSize + 1 ? image[fw::kSignatureSize] % 16u : 0u));
}

// The writer's cut: from the end backwards by regions, until a piece of 0.
void cutLikeTheWriter(const FwSignature& sig, uint32_t total, uint32_t maxBuf) {
  uint32_t remaining = total;
  for (uint32_t steps = 0; remaining > 0; ++steps) {
    if (steps > total) std::abort();  // no progress
    const uint32_t length = nextImageChunk(sig, remaining, total, maxBuf, true, true);
    if (length == 0) break;
    if (length > maxBuf || length > remaining) std::abort();
    remaining -= length;
    uint32_t flash = 0;
    if (!mapImagePiece(sig, remaining, length, &flash)) return;  // refused, naming the file
    if (uint64_t{flash} + length > 0x1000000) std::abort();
  }
}

void check(const std::vector<uint8_t>& image) {
  FwSignature sig;
  const bool good = SptiUpdate_p::get_fwsig_from_bytes(image.data(), image.size(), &sig) == 0;
  const std::string path = fuzzScratch() + "/image.bin";
  writeFuzzFile(path, image.data(), image.size());
  const FwImageInfo info = inspectFwImage(path);
  if (image.size() < fw::kSignatureSize) {
    if (good || info.error.empty()) std::abort();
    return;
  }
  if (!info.error.empty() || info.crcOk != good) std::abort();
  (void)fwVersionText(info.sig.version());
  (void)fwBuildDateText(info.sig.version().build_date);
  (void)fwsig_flash_end(info.sig);
  if (!good) return;
  const std::string layout = fwImageLayoutProblem(sig, static_cast<int64_t>(image.size()));
  if (layout != info.layoutProblem) std::abort();
  if (!layout.empty()) return;
  cutLikeTheWriter(sig, static_cast<uint32_t>(image.size()), maxBufOf(image));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::freopen("/dev/null", "w", stdout);  // the library's log lines
  if (!seeding()) return 0;
  // Seeds: images as `batchline-cli image pack` and the bench make them.
  const std::vector<uint8_t> payload = patternPayload(6000, 1);
  FwImageRecipe whole;
  FwImageRecipe golden;
  golden.magic = fw::kMagicGolden;
  golden.chipCode = 7;
  FwImageRecipe twoRegions;
  twoRegions.regionA = fw::Region{0x1000, 0x20000, fw::kSignatureSize + 6000 - 0x1000};
  twoRegions.regionB = fw::Region{0x800, 0x10000, 0x800};
  FwImageRecipe aboveTheBlock;
  aboveTheBlock.regionA = fw::Region{0x800, 0x4000, 6000};
  aboveTheBlock.crcRange = std::make_pair(0x800u, 6000u);
  int n = 0;
  for (const FwImageRecipe& recipe : {whole, golden, twoRegions, aboveTheBlock}) {
    const std::vector<uint8_t> image = buildFwImage(recipe, payload);
    writeSeed("image-" + std::to_string(n++), image.data(), image.size());
  }
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  check(image);
  if (image.size() < fw::kSignatureSize) return 0;
  FwSignature sig;
  std::copy(image.begin(), image.begin() + fw::kSignatureSize, sig.bytes.begin());
  const ImageCrcResult crc = crcOfBytes(image.data(), image.size(), sig.crc_offset(), sig.crc_length());
  le::put32(&image[fw::kCrc32], crc.crc);
  check(image);
  return 0;
}
