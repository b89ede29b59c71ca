/*
 * Prepares a simulated bridge and starts its firmware, with BridgeState carrying the results from
 * step to step. The identity step clears scratch register 14 and the image step fills the flash
 * and the parameter window; startFirmware then reads all three, so on a fresh bridge it has to run
 * after them. Images come from configured files or are generated from the bridge configuration.
 */
#include "power_up.h"

#include <cstdio>
#include <fstream>

#include "protocol/boot_protocol.h"
#include "protocol/chip_models.h"
#include "protocol/fw_image_build.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"
#include "register_block.h"
#include "sim/chip_identity.h"

namespace sim {

namespace fw = protocol::fwimage;

namespace {

// Signature and payload together fill 0x10000 bytes, the length regionA gets in generatedImage.
constexpr size_t kGeneratedPayload = 0x10000 - fw::kSignatureSize;

uint32_t miscBase(const BridgeState& state) { return miscRegBaseFor(state.config.productRevision); }

uint8_t chipCodeOf(int modelId) {
  const protocol::ChipModelRow* row = protocol::findChipModel(modelId);
  return row ? protocol::kSeriesChipCode[row->series] : 0;
}

std::vector<uint8_t> generatedImage(const BridgeConfig& config, bool golden, uint32_t flashOffset) {
  fw::ImageRecipe recipe;
  recipe.magic = golden ? fw::kMagicGolden : fw::kMagicNormal;
  recipe.chipCode = chipCodeOf(config.modelId);
  std::sscanf(config.fwVersion.c_str(), "%u.%u.%u", &recipe.major, &recipe.minor, &recipe.patch);
  recipe.buildDate = config.fwDate;
  recipe.regionA = fw::Region{0, flashOffset, uint32_t(fw::kSignatureSize + kGeneratedPayload)};
  // Adding golden as 0 or 1 gives the two images different pattern arguments: major version 3
  // yields 21 for normal and 22 for golden.
  return fw::buildImage(recipe, fw::patternPayload(kGeneratedPayload, recipe.major * 7 + golden));
}

// An image larger than the flash cannot be placed, so it is not read at all
// (nor is a folder or a device file that never ends).
bool readImage(const std::string& path, uint32_t flashSize, std::vector<uint8_t>* image) {
  // Opening at the end makes tellg return the size; a failed tellg gives -1 and is refused along
  // with an empty file.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size <= 0 || size > std::streamoff{flashSize}) return false;
  image->resize(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(image->data()), size);
  return in.gcount() == size;
}

}  // namespace

uint32_t icIdOf(const BridgeConfig& config) {
  if (config.icId != 0) return config.icId;
  uint32_t hash = 2166136261u;  // FNV-1a over the name, then the model
  for (const char c : config.name + "/" + std::to_string(config.modelId)) {
    // The cast stops characters from 0x80 up being sign-extended into the upper bits, which would
    // make the result depend on the platform's char.
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return hash == 0xFFFFFFFF ? 0x1 : hash;
}

void setIdentityRegisters(BridgeState& state) {
  const uint32_t base = miscBase(state);
  const ChipIdentityRegisters regs = chipIdentityRegisters(state.config.modelId, base);
  writeRegister(state, base + protocol::reg::kHardwareId, regs.hardwareId);
  writeRegister(state, base + protocol::reg::kInternalId, regs.internalId);
  writeRegister(state, base + protocol::reg::kPackageStrap, regs.packageStrap);
  writeRegister(state, base + protocol::reg::kTrackId, state.config.trackId);
  writeRegister(state, base + protocol::reg::kScratch14, 0);
}

void installStartImages(BridgeState& state) {
  const BridgeConfig& config = state.config;
  std::vector<std::vector<uint8_t>> images;
  if (config.imageFiles.empty() && config.bootMode != "rom") {
    images.push_back(generatedImage(config, false, 0));
    // In golden mode both images are made, the golden one for the upper half: a flash of 0x100000
    // bytes gives it offset 0x80000.
    if (config.bootMode == "golden") images.push_back(generatedImage(config, true, config.flashSize / 2));
  } else {
    for (const std::string& path : config.imageFiles) {
      std::vector<uint8_t> image;
      if (readImage(path, config.flashSize, &image)) images.push_back(std::move(image));
    }
  }
  Firmware wanted = Firmware::Rom;
  firmwareFromName(config.bootMode, &wanted);
  for (const std::vector<uint8_t>& image : images) {
    std::string ignored;
    if (!placeImageInFlash(image, state.flash, &ignored)) continue;
    const int32_t target = fw::bootTargetOf(le::get32(&image[fw::kMagic]), le::get32(&image[fw::kKind]));
    // A placed image stays in flash either way, but only one whose target matches the boot mode
    // supplies the parameter window. Of several matches the last wins, and Rom matches none.
    const bool selected = (wanted == Firmware::Normal && target == 2) || (wanted == Firmware::Golden && target == 3);
    if (selected) std::copy_n(image.begin(), fw::kSignatureSize, state.paramWindow.begin());
  }
}

void startFirmware(BridgeState& state) {
  state.booted = chooseBoot(state.paramWindow, state.flash, state.romRequested);
  // Cleared after chooseBoot has been given it, so a ROM request holds for one start only.
  state.romRequested = false;
  state.writeUnlocked = false;
  const uint32_t base = miscBase(state);
  const bool usb2 = readRegister(state, base + protocol::reg::kScratch14) & protocol::boot::kScratch14ForceUsb2;
  writeRegister(state, protocol::kUsb3LinkStateReg,
                usb2 ? protocol::boot::kLinkStateHighSpeed : protocol::boot::kLinkStateSuperSpeed);
}

}  // namespace sim
