// Writing a whole firmware image: checked first, then written from its end
// towards its start by regions, in transfers of the firmware's buffer size,
// with the configuration page saved before and restored after. The image's
// start, where its signature block lies, is written last, so a write that
// stops halfway leaves the old start in place. The write ends with the
// lowest region: the bytes before it (often the signature block itself)
// are not written.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bridge/fw_image_check.h"
#include "bridge/fw_image_info.h"
#include "bridge/image_regions.h"
#include "bridge/log.h"
#include "bridge/sptiupdate.h"
#include "bridge/sptiupdate_p.h"
#include "bridge/text_format.h"
#include "protocol/vendor_protocol.h"

namespace {

constexpr uint32_t kWriteRetries = 3;
// Far above any flash the family addresses (24-bit offsets); a larger file
// is not an image and is not read into memory.
constexpr int64_t kMaxImageSize = 64 << 20;

struct Piece {
  uint32_t offset;
  uint32_t length;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int32_t SptiUpdate::write_fw_image(dHandle& device, const std::string& image,
                                   const Progress& progress, std::string* error) {
  const char* bin = image.c_str();
  try {
    if (device.is_invalid()) throw std::runtime_error("Invalid dHandle.");
    // The image is read once: the bytes that pass the CRC check are the
    // bytes written, even if the file changes meanwhile.
    const int64_t total = get_bin_size(image);
    if (total < 0) throw std::runtime_error(textf("Unable to open binfile for read. bin = %s", bin));
    if (total > kMaxImageSize)
      throw std::runtime_error(textf("Image too large for any flash (%lld bytes). bin = %s",
                                     static_cast<long long>(total), bin));
    std::vector<uint8_t> bytes(static_cast<size_t>(total));
    {
      std::unique_ptr<std::FILE, FileCloser> file(std::fopen(bin, "rb"));
      if (!file || std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
          std::fgetc(file.get()) != EOF)
        throw std::runtime_error(textf("bin file read error. bin = %s", bin));
    }
    // A damaged image must never reach the device.
    if (SptiUpdate_p::get_fwsig_from_bytes(bytes.data(), bytes.size(), &d->fwsig) != 0)
      throw std::runtime_error(textf("Image signature or CRC check failed. bin = %s", bin));
    const std::string layout = fwImageLayoutProblem(d->fwsig, total);
    if (!layout.empty())
      throw std::runtime_error(textf("Invalid image layout: %s. bin = %s", layout.c_str(), bin));

    uint32_t maxBuf = protocol::kPageSize;
    (void)d->get_fw_max_bufSize(device, &maxBuf);  // 4096..65536 whatever its status

    // Every piece is cut and mapped before the first byte is written. A
    // piece of 0 bytes means the lowest region is reached.
    std::vector<Piece> pieces;
    for (uint32_t remaining = static_cast<uint32_t>(total); remaining > 0;) {
      const uint32_t length = next_chunk(remaining, static_cast<uint32_t>(total), maxBuf, true, true);
      if (length == 0) break;
      remaining -= length;
      uint32_t flashOffset = 0;
      if (!mapImagePiece(d->fwsig, remaining, length, &flashOffset))
        throw std::runtime_error(
            textf("Invalid range. (offset 0x%x, length 0x%x) bin = %s", remaining, length, bin));
      pieces.push_back({remaining, length});
    }

    uint8_t confPage[protocol::kConfPageSize];
    if (d->read_conf_page(device, confPage, sizeof confPage) != 0)
      throw std::runtime_error("Preserve old pg part failed.");

    const uint64_t toWrite = imageBytesWritten(d->fwsig, static_cast<uint32_t>(total));
    uint64_t done = 0;
    for (const Piece& piece : pieces) {
      if (write_flash(device, piece.offset, bytes.data() + piece.offset, piece.length, maxBuf,
                      kWriteRetries) != 0)
        throw std::runtime_error("Exceed write retry times.");
      done += piece.length;
      if (progress) progress(done, toWrite);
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
