// Writing a whole firmware image: checked first, then written from its end
// towards its start by regions, in transfers of the firmware's buffer size,
// with the configuration page saved before and restored after. The image's
// start, where its signature block lies, is written last, so a write that
// stops halfway leaves the old start in place. The write ends with the
// lowest region: the bytes before it (often the signature block itself)
// are not written.
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bridge/boot_mode.h"
#include "bridge/fw_image_check.h"
#include "bridge/fw_image_info.h"
#include "bridge/image_regions.h"
#include "bridge/log.h"
#include "bridge/sptiupdate.h"
#include "bridge/sptiupdate_p.h"
#include "bridge/text_format.h"
#include "protocol/fw_image_format.h"
#include "protocol/vendor_protocol.h"

using namespace protocol;

namespace {

constexpr uint32_t kWriteRetries = 3;
// Far above any flash the family addresses (24-bit offsets); a larger file
// is not an image and is not read into memory.
constexpr int64_t kMaxImageSize = 64 << 20;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// The image read once and checked, cut into the pieces a write programs:
// the bytes that pass the CRC check are the bytes written (or compared),
// even if the file changes meanwhile.
struct SptiUpdate::CheckedImage {
  struct Piece {
    uint32_t offset;
    uint32_t length;
  };
  std::vector<uint8_t> bytes;
  std::vector<Piece> pieces;
  uint32_t maxBuf = protocol::kPageSize;
  uint64_t toWrite = 0;
};

SptiUpdate::CheckedImage SptiUpdate::load_checked_image(dHandle& device, const std::string& image) {
  const char* bin = image.c_str();
  if (device.is_invalid()) throw std::runtime_error("Invalid dHandle.");
  const int64_t total = get_bin_size(image);
  if (total < 0) throw std::runtime_error(textf("Unable to open binfile for read. bin = %s", bin));
  if (total > kMaxImageSize)
    throw std::runtime_error(textf("Image too large for any flash (%lld bytes). bin = %s",
                                   static_cast<long long>(total), bin));
  CheckedImage checked;
  checked.bytes.resize(static_cast<size_t>(total));
  {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(bin, "rb"));
    if (!file || std::fread(checked.bytes.data(), 1, checked.bytes.size(), file.get()) != checked.bytes.size() ||
        std::fgetc(file.get()) != EOF)
      throw std::runtime_error(textf("bin file read error. bin = %s", bin));
  }
  // A damaged image must never reach the device.
  if (SptiUpdate_p::get_fwsig_from_bytes(checked.bytes.data(), checked.bytes.size(), &d->fwsig) != 0)
    throw std::runtime_error(textf("Image signature or CRC check failed. bin = %s", bin));
  const std::string layout = fwImageLayoutProblem(d->fwsig, total);
  if (!layout.empty()) throw std::runtime_error(textf("Invalid image layout: %s. bin = %s", layout.c_str(), bin));

  (void)d->get_fw_max_bufSize(device, &checked.maxBuf);  // 4096..65536 whatever its status

  // Every piece is cut and mapped before the first byte is written. A
  // piece of 0 bytes means the lowest region is reached.
  for (uint32_t remaining = static_cast<uint32_t>(total); remaining > 0;) {
    const uint32_t length = next_chunk(remaining, static_cast<uint32_t>(total), checked.maxBuf, true, true);
    if (length == 0) break;
    remaining -= length;
    uint32_t flashOffset = 0;
    if (!mapImagePiece(d->fwsig, remaining, length, &flashOffset))
      throw std::runtime_error(textf("Invalid range. (offset 0x%x, length 0x%x) bin = %s", remaining, length, bin));
    checked.pieces.push_back({remaining, length});
  }
  checked.toWrite = imageBytesWritten(d->fwsig, static_cast<uint32_t>(total));
  return checked;
}

int32_t SptiUpdate::write_fw_image(dHandle& device, const std::string& image,
                                   const Progress& progress, std::string* error) {
  try {
    const CheckedImage checked = load_checked_image(device, image);
    uint8_t confPage[protocol::kConfPageSize];
    if (d->read_conf_page(device, confPage, sizeof confPage) != 0)
      throw std::runtime_error("Preserve old pg part failed.");

    uint64_t done = 0;
    for (const CheckedImage::Piece& piece : checked.pieces) {
      if (write_flash(device, piece.offset, checked.bytes.data() + piece.offset, piece.length, checked.maxBuf,
                      kWriteRetries) != 0)
        throw std::runtime_error("Exceed write retry times.");
      done += piece.length;
      if (progress) progress(done, checked.toWrite);
    }

    if (d->write_conf_page(device, confPage, sizeof confPage) != 0)
      throw std::runtime_error("Restore old pg part failed.");
  } catch (const std::exception& e) {
    BL_LOG(LOG_CRITICAL, "FwUpdate fail! %s", e.what());
    if (error) *error = e.what();
    return -1;
  }
  return 0;
}

bool SptiUpdate::runs_fw_image(dHandle& device, const std::string& image, uint64_t* bytes) {
  try {
    const CheckedImage checked = load_checked_image(device, image);
    int32_t mode = 0;
    if (d->get_boot(device, &mode) != 0 || mode != BOOT_FLASH) return false;
    // A bridge that has not restarted since its flash and boot block were
    // last written still runs what it booted before.
    FwVersionRecord running;
    if (checked.bytes.size() < fwimage::kSignatureSize || d->get_fw_ver(device, &running) != 0) return false;
    const FwVersionRecord wanted = fwVersionFromBytes(checked.bytes.data() + fwimage::kVersion);
    if (running.major != wanted.major || running.minor != wanted.minor || running.patch != wanted.patch ||
        running.build_date != wanted.build_date)
      return false;
    std::vector<uint8_t> block(fwimage::kSignatureSize);
    if (d->read_mem(device, kParamWindow, block.data(), fwimage::kSignatureSize) != 0 ||
        std::memcmp(block.data(), checked.bytes.data(), block.size()) != 0)
      return false;
    if (!pieces_held(device, checked)) return false;
    if (bytes) *bytes = checked.toWrite;
    BL_LOG(LOG_DEBUG, "The bridge runs this image from its flash already: nothing to write. bin = %s",
           image.c_str());
    return true;
  } catch (const std::exception& e) {
    BL_LOG(LOG_DEBUG, "Not checked against the flash: %s", e.what());
    return false;
  }
}

bool SptiUpdate::holds_fw_image(dHandle& device, const std::string& image, uint64_t* bytes) {
  try {
    const CheckedImage checked = load_checked_image(device, image);
    if (!pieces_held(device, checked)) return false;
    if (bytes) *bytes = checked.toWrite;
    return true;
  } catch (const std::exception& e) {
    BL_LOG(LOG_DEBUG, "Not checked against the flash: %s", e.what());
    return false;
  }
}

bool SptiUpdate::pieces_held(dHandle& device, const CheckedImage& checked) {
  for (const CheckedImage::Piece& piece : checked.pieces) {
    uint32_t flashOffset = 0;
    (void)mapImagePiece(d->fwsig, piece.offset, piece.length, &flashOffset);
    if (!d->flash_holds(device, flashOffset, checked.bytes.data() + piece.offset, piece.length)) return false;
  }
  return true;
}
