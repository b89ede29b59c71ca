// Public face of the firmware update engine: one image on one device.
// load_fwsig or set_raw_image first, then write_flash piece by piece (or
// write_fw_image for a whole firmware image).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bridge/dhandle.h"
#include "bridge/fw_version_record.h"

class SptiUpdate_p;

class SptiUpdate {
 public:
  SptiUpdate();
  virtual ~SptiUpdate();

  // The image's signature block, CRC checked. 0 or -1.
  [[nodiscard]] int32_t load_fwsig(const std::string& image);
  // A raw file written at `flashOffset`: region A = the whole file. 0, or
  // -1 when the file cannot be sized.
  [[nodiscard]] int32_t set_raw_image(const std::string& file, uint32_t flashOffset);

  // Length of the next piece at image position `pos`.
  uint32_t next_chunk(uint32_t pos, uint32_t end, uint32_t max, bool backward, bool regions) const;
  // Writes one piece (length <= maxBuf) at image offset `offset`, mapped to
  // flash by the regions, with read-back compare. The flash range is read
  // first: a piece it already holds is not written (unless set_rewrite_all),
  // a piece that differs or could not be read is. 0, -1 for a piece that
  // lies in no region ("Invalid range."), or the failing status.
  [[nodiscard]] int32_t write_flash(dHandle& device, uint32_t offset, const uint8_t* data,
                                    uint32_t length, uint32_t maxBuf, uint32_t retries);
  // With `all`, every piece is written and verified even when the flash
  // already holds it (a station that must reprogram every unit).
  void set_rewrite_all(bool all) { rewriteAll = all; }

  // Writes the whole firmware image `image` by its regions, from its end
  // towards its start so that its start lands last, keeping the
  // configuration page. The write ends with the lowest region; the bytes
  // before it are not written. The image is checked first (signature, CRC,
  // a layout that fwImageLayoutProblem accepts, every piece inside one
  // region): nothing is written to a device for a damaged image. `progress` (may be empty) gets the bytes written so far
  // and the bytes the regions hold. 0, or -1 with a one-line *error (may be null).
  using Progress = std::function<void(uint64_t done, uint64_t total)>;
  [[nodiscard]] int32_t write_fw_image(dHandle& device, const std::string& image,
                                       const Progress& progress, std::string* error);

  // Whether the bridge already runs `image` from its flash, as a finished
  // write and restart leave it: normal firmware booted, the image's version
  // reported, its signature block in the parameter window and every piece
  // write_fw_image would program already in the flash. Only reads; false
  // for a damaged image or any read that fails. *bytes (may be null): the
  // bytes such a write would have counted.
  [[nodiscard]] bool runs_fw_image(dHandle& device, const std::string& image, uint64_t* bytes);
  // Only the last of those: every piece of `image` (a golden image, say)
  // already lies in the flash.
  [[nodiscard]] bool holds_fw_image(dHandle& device, const std::string& image, uint64_t* bytes);

  [[nodiscard]] int32_t get_fw_max_bufSize(dHandle& device, uint32_t* size);
  // The flash identifier passed through `toSize` (flash part table); -1 when
  // it cannot be read.
  int64_t read_flash_id(dHandle& device, const std::function<int64_t(const uint8_t id[4])>& toSize);
  [[nodiscard]] int32_t get_fw_ver(dHandle& device, uint32_t* major, uint32_t* minor, uint32_t* patch);
  [[nodiscard]] static int32_t get_fw_ver_from_bin(const std::string& image, uint32_t* major,
                                                   uint32_t* minor, uint32_t* patch);

  SptiUpdate_p& d_func() { return *d; }

 private:
  struct CheckedImage;
  // Reads and checks `image` and cuts its pieces; throws with the one-line
  // message on any problem.
  CheckedImage load_checked_image(dHandle& device, const std::string& image);
  bool pieces_held(dHandle& device, const CheckedImage& checked);

  std::unique_ptr<SptiUpdate_p> d;
  bool rewriteAll = false;
};
