/*
 * Offers firmware image and flash operations to callers and passes the device work to the private
 * object d. The signature block in d->fwsig is shared state: next_chunk and write_flash use it to
 * map image offsets to flash, so load_fwsig or set_raw_image has to fill it first. A write then
 * maps the piece, compares it with the flash unless rewriteAll is set, and programs it only if
 * needed.
 */
#include "bridge/sptiupdate.h"

#include "bridge/fw_image_check.h"
#include "bridge/image_regions.h"
#include "bridge/log.h"
#include "bridge/sptiupdate_p.h"

SptiUpdate::SptiUpdate() : d(std::make_unique<SptiUpdate_p>()) {}
SptiUpdate::~SptiUpdate() = default;

// The file is read straight into the shared block before its CRC is checked, so after a failure
// the block must not be used.
int32_t SptiUpdate::load_fwsig(const std::string& image) {
  return SptiUpdate_p::get_fwsig_from_bin(image, d->fwsig.bytes.data(),
                                          protocol::fwimage::kSignatureSize, true);
}

// Describes a plain file as a block with a single region, which starts at image offset 0 and
// covers the whole file. Regions of an earlier image are cleared first.
int32_t SptiUpdate::set_raw_image(const std::string& file, uint32_t flashOffset) {
  d->fwsig = FwSignature{};
  const int64_t size = get_bin_size(file);
  // The region size is a 32-bit field, so a larger file is refused.
  if (size < 0 || size > 0xFFFFFFFF) return -1;
  d->fwsig.set_region_a({0, flashOffset, static_cast<uint32_t>(size)});
  return 0;
}

uint32_t SptiUpdate::next_chunk(uint32_t pos, uint32_t end, uint32_t max, bool backward,
                                bool regions) const {
  return nextImageChunk(d->fwsig, pos, end, max, backward, regions);
}

// The offset counts within the image, not the flash.
int32_t SptiUpdate::write_flash(dHandle& device, uint32_t offset, const uint8_t* data,
                                uint32_t length, uint32_t maxBuf, uint32_t retries) {
  uint32_t flashOffset = 0;
  if (!mapImagePiece(d->fwsig, offset, length, &flashOffset)) {
    BL_LOG(LOG_CRITICAL, "Invalid range.");
    return -1;
  }
  // Reading is far cheaper than erasing and programming: a re-run of a unit
  // whose flash already holds the image only reads it.
  if (!rewriteAll && d->flash_holds(device, flashOffset, data, length)) {
    BL_LOG(LOG_DEBUG, "Skip addr = 0x %08x, len = 0x %x: the flash holds it already", flashOffset, length);
    return 0;
  }
  BL_LOG(LOG_DEBUG, "Write addr = 0x %08x, len = 0x %x  (maxbuf = 0x %x)", flashOffset, length, maxBuf);
  return d->update_write_ex(device, flashOffset, data, length, maxBuf, retries);
}

int32_t SptiUpdate::get_fw_max_bufSize(dHandle& device, uint32_t* size) {
  return d->get_fw_max_bufSize(device, size);
}

int64_t SptiUpdate::read_flash_id(dHandle& device,
                                  const std::function<int64_t(const uint8_t id[4])>& toSize) {
  uint8_t id[4] = {};
  // On a failed read toSize is not called, and the result is -1.
  if (d->read_flash_id(device, id) != 0) return -1;
  return toSize(id);
}

int32_t SptiUpdate::get_fw_ver(dHandle& device, uint32_t* major, uint32_t* minor, uint32_t* patch) {
  FwVersionRecord record;
  const int32_t status = d->get_fw_ver(device, &record);
  if (status == 0) {
    *major = record.major;
    *minor = record.minor;
    *patch = record.patch;
  }
  return status;
}

int32_t SptiUpdate::get_fw_ver_from_bin(const std::string& image, uint32_t* major, uint32_t* minor,
                                        uint32_t* patch) {
  FwVersionRecord record;
  const int32_t status = SptiUpdate_p::get_fw_ver_from_bin(image, &record);
  if (status == 0) {
    *major = record.major;
    *minor = record.minor;
    *patch = record.patch;
  }
  return status;
}
