/*
 * Picks the firmware the bridge starts and copies images into flash. chooseBoot() reads the
 * signature block at the start of the parameter window and accepts its target only if
 * imageIntactInFlash() confirms the flash contents; otherwise it returns the default outcome.
 * placeImageInFlash() reads the same two region records from the image, so the later check looks
 * for the bytes where they were placed.
 */
#include "sim/firmware_boot.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "protocol/boot_protocol.h"
#include "protocol/fw_image_format.h"
#include "protocol/le.h"

namespace sim {

namespace fw = protocol::fwimage;

namespace {

struct Region {
  uint32_t src, flash, len;
};

Region regionAt(const uint8_t* sig, uint32_t offset) {
  return {le::get32(sig + offset), le::get32(sig + offset + 4), le::get32(sig + offset + 8)};
}

// The flash offset of image offset x and how many bytes from x stay in the
// same region; false when no region holds x.
bool mapOffset(const Region (&regions)[2], uint64_t x, uint64_t* flash, uint64_t* run) {
  for (const Region& r : regions) {
    // A region of length 0 is unused. With src 0x100, flash 0x5000 and len 0x200, x = 0x180 maps
    // to flash 0x5080 with 0x180 bytes left.
    if (r.len != 0 && x >= r.src && x < uint64_t{r.src} + r.len) {
      *flash = x - r.src + r.flash;
      *run = uint64_t{r.src} + r.len - x;
      return true;
    }
  }
  return false;
}

}  // namespace

bool imageIntactInFlash(const uint8_t* sig, const std::vector<uint8_t>& flash) {
  const Region regions[2] = {regionAt(sig, fw::kRegionA), regionAt(sig, fw::kRegionB)};
  uint64_t x = le::get32(sig + fw::kCrcOffset);
  const uint64_t end = x + le::get32(sig + fw::kCrcLength);
  uLong crc = crc32(0L, Z_NULL, 0);
  // The CRC covers a range of image offsets that may cross regions lying apart in flash, so each
  // pass takes one piece up to the region's end. An offset in no region fails the image.
  while (x < end) {
    uint64_t at = 0, run = 0;
    if (!mapOffset(regions, x, &at, &run)) return false;
    run = std::min(run, end - x);
    if (at + run > flash.size()) return false;
    // run is at most a 32-bit region length, so the cast loses nothing.
    crc = crc32(crc, flash.data() + at, static_cast<uInt>(run));
    x += run;
  }
  if (static_cast<uint32_t>(crc) != le::get32(sig + fw::kCrc32)) return false;
  uint64_t at = 0, run = 0;
  // The header is compared with the signature only if it lies whole in one region and inside the
  // flash; otherwise the CRC alone decides.
  if (mapOffset(regions, 0, &at, &run) && run >= fw::kHeaderRead &&
      at + fw::kHeaderRead <= flash.size())
    return std::memcmp(flash.data() + at, sig, fw::kHeaderRead) == 0;
  return true;
}

BootOutcome chooseBoot(const std::vector<uint8_t>& paramWindow, const std::vector<uint8_t>& flash,
                       bool romRequested) {
  BootOutcome rom;
  if (romRequested || paramWindow.size() < fw::kSignatureSize) return rom;
  const uint8_t* sig = paramWindow.data();
  const int32_t target = fw::bootTargetOf(le::get32(sig + fw::kMagic), le::get32(sig + fw::kKind));
  if (target != 2 && target != 3) return rom;
  if (!imageIntactInFlash(sig, flash)) return rom;
  BootOutcome out;
  out.firmware = target == 2 ? Firmware::Normal : Firmware::Golden;
  std::copy_n(sig + fw::kVersion, out.version.size(), out.version.begin());
  return out;
}

bool placeImageInFlash(const std::vector<uint8_t>& image, std::vector<uint8_t>& flash,
                       std::string* error) {
  if (image.size() < fw::kSignatureSize) {
    *error = "image shorter than its signature block";
    return false;
  }
  for (uint32_t offset : {fw::kRegionA, fw::kRegionB}) {
    const Region r = regionAt(image.data(), offset);
    if (r.len == 0) continue;
    // Both ends are summed in 64 bits so they cannot wrap. Each region is checked just before its
    // own copy.
    if (uint64_t{r.src} + r.len > image.size() || uint64_t{r.flash} + r.len > flash.size()) {
      *error = "image region outside the image or the flash";
      return false;
    }
    std::copy_n(image.begin() + r.src, r.len, flash.begin() + r.flash);
  }
  return true;
}

uint8_t rawBootMode(Firmware firmware) {
  switch (firmware) {
    case Firmware::Normal: return protocol::boot::kRawBootFlash;
    case Firmware::Golden: return protocol::boot::kRawBootGolden;
    default: return protocol::boot::kRawBootRom;
  }
}

const char* firmwareName(Firmware firmware) {
  switch (firmware) {
    case Firmware::Normal: return "flash";
    case Firmware::Golden: return "golden";
    default: return "rom";
  }
}

bool firmwareFromName(const std::string& name, Firmware* firmware) {
  // Searching through firmwareName() keeps both directions in step; an unknown name leaves
  // *firmware untouched.
  for (Firmware f : {Firmware::Rom, Firmware::Normal, Firmware::Golden}) {
    if (name == firmwareName(f)) {
      *firmware = f;
      return true;
    }
  }
  return false;
}

}  // namespace sim
