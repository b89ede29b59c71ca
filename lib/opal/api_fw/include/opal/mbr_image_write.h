// The disk image step on an opened bridge with an Opal drive: clean the MBR
// shadow when it is in effect, stop the bridge's hardware DMA, read its
// transfer size, take ownership with the MSID, write the image into the shadow MBR table chunk
// by chunk, and mark the write done.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bridge/dhandle.h"

class OpalSed;

// The write context keeps the image size in 32 bits.
constexpr uint64_t kMaxMbrImageSize = 0xFFFFFFFFull;

// Cleans the drive with its MSID when MBR shadowing is in effect and the
// MSID authenticates; otherwise logs a warning and leaves it. *changed
// tells whether it cleaned. 0 or the clean's failure status.
[[nodiscard]] int32_t clean_mbr_if_enabled(OpalSed& opal, dHandle& device, bool* changed);

// Called after every chunk with the bytes written so far and the image size.
using MbrWriteProgress = std::function<void(uint64_t written, uint64_t total)>;

// Writes the image file at `path`. The image is checked (readable, not
// empty, below 4 GiB) before anything is sent. If the file shrinks, grows,
// changes or vanishes during the write, the write fails before it is
// marked done. 0, or the failing status with *error one line naming the
// step (and the file where it is at fault); the device operations log
// their own failures, the caller reports *error.
[[nodiscard]] int32_t write_mbr_image(dHandle& device, const std::string& path,
                                      const MbrWriteProgress& progress, std::string* error);
