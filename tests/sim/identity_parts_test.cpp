// The simulated bridge's identity parts on their own: eFuse, identification
// registers and the choice of firmware at start.
#include <gtest/gtest.h>

#include "bridge/ic_model.h"
#include "protocol/boot_protocol.h"
#include "protocol/chip_models.h"
#include "protocol/fw_image_build.h"
#include "protocol/le.h"
#include "protocol/vendor_protocol.h"
#include "sim/chip_identity.h"
#include "sim/efuse.h"
#include "sim/firmware_boot.h"

namespace fw = protocol::fwimage;

namespace {

// Tests three parts directly, without a bridge around them: one-time programmable storage, the
// registers that present a chip model, and the choice of firmware at start. The model test goes
// full circle: the simulator turns a model id into register values, the test cuts the fields out
// of them, and match_ic_model has to find the same model again. The boot tests place images in a
// flash buffer and copy one image's signature to the start of the window buffer; chooseBoot
// decides from those two buffers and a flag.
TEST(SimEfuse, OneTimeProgrammable) {
  sim::Efuse efuse(0x12345678);
  uint8_t b = 0;
  ASSERT_TRUE(efuse.read(0x80, &b, 1));
  EXPECT_EQ(b, 0xFF);
  uint8_t id[4];
  ASSERT_TRUE(efuse.read(0xFC, id, 4));
  EXPECT_EQ(le::get32(id), 0x12345678u);

  ASSERT_TRUE(efuse.program(0x80, 0x5A));
  // 0x5A & 0xF0 is 0x50. The call reports success although the byte does not end up with the value
  // asked for.
  ASSERT_TRUE(efuse.program(0x80, 0xF0));  // bits can only be cleared
  efuse.read(0x80, &b, 1);
  EXPECT_EQ(b, 0x50);
  // 0x100 is the first address past the end. The read below starts inside, but its 4 bytes from
  // 0xFE would reach 0x101, so the length counts as well.
  EXPECT_FALSE(efuse.program(0x100, 0));
  EXPECT_FALSE(efuse.read(0xFE, id, 4));
}

// Every row of the model table, shown by the simulator on the register
// block its revision selects, is recognised as that row by the library.
TEST(SimChipIdentity, EveryModelIsRecognised) {
  for (const protocol::ChipModelRow& row : protocol::kChipModels) {
    for (uint32_t base : {protocol::kMiscRegBaseOld, protocol::kMiscRegBaseNew}) {
      const sim::ChipIdentityRegisters regs = sim::chipIdentityRegisters(row.modelId, base);
      // The hardware id holds the chip id in its upper half and the revision in its lower half:
      // 0x12345678 would give 0x1234 and 0x5678.
      IcNode node{{NODE_CHIP_ID, int32_t(regs.hardwareId >> 16)},
                  {NODE_CHIP_REV, int32_t(regs.hardwareId & 0xFFFF)},
                  {NODE_BOND_ID, int32_t((regs.internalId >> 16) & 0xFF)}};
      // The package is added only for the chip id that is told apart by it. The older block has it
      // in three bits from bit 27, the newer one in two bits from bit 28.
      if (row.chipId == protocol::kChipIdWithPackage) {
        node[NODE_PACKAGE] = base == protocol::kMiscRegBaseOld
                                 ? int32_t((regs.packageStrap >> 27) & 7)
                                 : int32_t((regs.packageStrap >> 28) & 3);
      }
      const IcModel* m = match_ic_model(node);
      // A package of 4 does not fit the two-bit field of the newer block.
      const bool fits = base == protocol::kMiscRegBaseOld || row.package == protocol::kNoKey ||
                        row.package < 4;
      if (fits) {
        ASSERT_NE(m, nullptr) << row.modelId;
        EXPECT_EQ(m->model_id, row.modelId) << std::hex << base;
      } else {
        // Finding no model or a different one are both accepted; only a claim to be this row would
        // be wrong.
        EXPECT_TRUE(m == nullptr || m->model_id != row.modelId) << row.modelId;
      }
    }
  }
  EXPECT_EQ(sim::chipIdentityRegisters(5, protocol::kMiscRegBaseNew).hardwareId, 0u);
}

// Holds the two buffers that chooseBoot reads. Installing an image changes only the flash and
// selecting one changes only the window, so a test can have several images present and switch
// between them, or select one that is absent.
class SimBootChoice : public ::testing::Test {
 protected:
  SimBootChoice() : flash(1 << 20, 0xFF), window(4096, 0) {}

  std::vector<uint8_t> install(const fw::ImageRecipe& recipe, size_t payload) {
    // The major version also seeds the payload, so images of different versions are built from
    // different seeds.
    std::vector<uint8_t> image = fw::buildImage(recipe, fw::patternPayload(payload, recipe.major));
    std::string error;
    EXPECT_TRUE(sim::placeImageInFlash(image, flash, &error)) << error;
    return image;
  }
  // Copies the signature alone, so the image must have at least kSignatureSize bytes. A later call
  // replaces the earlier choice.
  void select(const std::vector<uint8_t>& image) {
    std::copy_n(image.begin(), fw::kSignatureSize, window.begin());
  }

  std::vector<uint8_t> flash;
  std::vector<uint8_t> window;
};

TEST_F(SimBootChoice, NormalAndGoldenImagesBootWithTheirVersions) {
  fw::ImageRecipe normal;
  normal.major = 3;
  fw::ImageRecipe golden;
  golden.magic = fw::kMagicGolden;
  golden.major = 7;
  // Signature plus payload; the 5000 has to stay equal to the payload size passed to install
  // below.
  const uint32_t goldenSize = fw::kSignatureSize + 5000;
  golden.regionA = fw::Region{0, 0x80000, goldenSize};
  const auto n = install(normal, 30000);
  const auto g = install(golden, 5000);

  select(n);
  sim::BootOutcome out = sim::chooseBoot(window, flash, false);
  EXPECT_EQ(out.firmware, sim::Firmware::Normal);
  EXPECT_EQ(le::get32(out.version.data()), 3u);

  select(g);
  out = sim::chooseBoot(window, flash, false);
  EXPECT_EQ(out.firmware, sim::Firmware::Golden);
  EXPECT_EQ(le::get32(out.version.data()), 7u);

  // The golden image is still selected and intact, yet the flag set to true forces the ROM.
  EXPECT_EQ(sim::chooseBoot(window, flash, true).firmware, sim::Firmware::Rom);
}

TEST_F(SimBootChoice, BrokenOrMissingSelectedImageFallsBackToRom) {
  fw::ImageRecipe normal;
  const auto n = install(normal, 30000);
  select(n);
  // Flips a single bit and leaves the window alone, so the image's content matters and not just
  // its signature. The same XOR further down restores the byte.
  flash[20000] ^= 0x04;
  EXPECT_EQ(sim::chooseBoot(window, flash, false).firmware, sim::Firmware::Rom);
  flash[20000] ^= 0x04;
  EXPECT_EQ(sim::chooseBoot(window, flash, false).firmware, sim::Firmware::Normal);

  // A block naming an image that was never written.
  fw::ImageRecipe other;
  other.major = 9;
  select(fw::buildImage(other, fw::patternPayload(30000, 9)));
  EXPECT_EQ(sim::chooseBoot(window, flash, false).firmware, sim::Firmware::Rom);

  // The intact image is still in the flash, but with a cleared window nothing selects it.
  std::fill(window.begin(), window.end(), 0);
  EXPECT_EQ(sim::chooseBoot(window, flash, false).firmware, sim::Firmware::Rom);
}

TEST_F(SimBootChoice, NormalMagicWithHighKindIsGolden) {
  fw::ImageRecipe recipe;
  // The magic stays at the recipe's default, so the kind alone makes this image golden.
  recipe.kind = 2;
  select(install(recipe, 4000));
  EXPECT_EQ(sim::chooseBoot(window, flash, false).firmware, sim::Firmware::Golden);
  EXPECT_EQ(sim::rawBootMode(sim::Firmware::Golden), protocol::boot::kRawBootGolden);
}

TEST_F(SimBootChoice, ImageOutsideTheFlashIsNotPlaced) {
  fw::ImageRecipe recipe;
  // The region starts at 0xFFF000, far beyond the 0x100000 bytes of this flash, so placing the
  // image has to fail.
  recipe.regionA = fw::Region{0, 0xFFF000, 0x2000};
  std::string error;
  EXPECT_FALSE(sim::placeImageInFlash(fw::buildImage(recipe, std::vector<uint8_t>(0x1000)), flash, &error));
}

}  // namespace
