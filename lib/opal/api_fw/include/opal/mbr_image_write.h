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

// What the drive-facts read returns for a drive that does not speak Opal
// (discovery or identify failed).
constexpr int32_t kNoOpalDrive = 1;

// Cleans the drive with its MSID when the MSID authenticates and MBR
// shadowing is in effect or the drive is taken over (Locking SP active, as
// a failed MBR write may leave it); otherwise (no Opal drive, nothing to
// undo, another owner) logs a warning and leaves it. *changed tells whether
// it cleaned. 0, or the failure status: the clean's, or a read of the drive
// facts or the MSID check that failed in transport.
[[nodiscard]] int32_t clean_mbr_if_enabled(OpalSed& opal, dHandle& device, bool* changed);

// Called after every chunk with the bytes written so far and the image size.
using MbrWriteProgress = std::function<void(uint64_t written, uint64_t total)>;

// Writes the image file at `path`. The image is checked (readable, not
// empty, below 4 GiB), and so is the drive (Opal, a shadow MBR, an MSID
// that authenticates), before the drive is taken over. If the file
// shrinks, grows, changes or vanishes during the write, the write fails
// before it is marked done. Success is reported only when the drive, read
// back twice, reports itself taken over with its MSID, shadowing on and
// done. 0, or the failing status with *error one line naming the step (and
// the file where it is at fault) and, once the takeover began, where the
// drive was left and what puts it back; the device operations log their
// own failures, the caller reports *error. *methodStatus (may be null) is
// the TCG method status when the failing status is one, else 0.
[[nodiscard]] int32_t write_mbr_image(dHandle& device, const std::string& path,
                                      const MbrWriteProgress& progress, std::string* error,
                                      int32_t* methodStatus = nullptr);
