// What a simulated bridge starts at power-up or restart: the boot ROM, the
// normal image or the golden image, chosen by the boot signature block in
// its parameter window and by whether the image that block names is intact
// in flash. A selected image that is broken leaves the bridge in its boot
// ROM. The firmware version it reports is that of the image it booted.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

enum class Firmware { Rom, Normal, Golden };

struct BootOutcome {
  Firmware firmware = Firmware::Rom;
  std::array<uint8_t, 20> version{};  // the version record the firmware reports
};

// `romRequested`: the boot-ROM request arrived since the last start.
BootOutcome chooseBoot(const std::vector<uint8_t>& paramWindow, const std::vector<uint8_t>& flash,
                       bool romRequested);

// Whether the image whose signature block is `signature` (2048 bytes) lies
// intact in `flash`: its checked range maps through its regions and has the
// stored CRC, and the flash copy of its first 96 bytes (when region A or B
// holds them) equals the block.
bool imageIntactInFlash(const uint8_t* signature, const std::vector<uint8_t>& flash);

// Writes `image` into `flash` by its regions, as the host's update would.
// False with *error when the image is shorter than its block or a region
// lies outside the image or the flash.
bool placeImageInFlash(const std::vector<uint8_t>& image, std::vector<uint8_t>& flash,
                       std::string* error);

// The boot mode command's raw answer for a firmware.
uint8_t rawBootMode(Firmware firmware);
const char* firmwareName(Firmware firmware);  // "rom", "flash", "golden"
bool firmwareFromName(const std::string& name, Firmware* firmware);

}  // namespace sim
