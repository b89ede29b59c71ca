/*
 * Checks how firmware image files are read and judged before their bytes go to flash, without any
 * bridge. The file tests build an image from a recipe, write it to a temporary file and read its
 * signature block back, with or without the CRC check. The others fill a signature in memory and
 * test the rules that work on it: boot target, fit to a chip series, and the use of regions. Of
 * the region functions, nextImageChunk cuts a file into pieces and mapImagePiece turns a piece
 * into a flash offset, refusing one that no single region holds.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "bridge/fw_image_check.h"
#include "bridge/image_regions.h"
#include "bridge/sptiupdate_p.h"
#include "image_files.h"
#include "log_capture.h"

namespace fw = protocol::fwimage;

namespace {

class FwImageFile : public ::testing::Test {
 protected:
  // Returns the signature even when the read failed, so callers must look at the status before
  // they use its fields. With crc false the payload is not verified.
  FwSignature readSig(const std::string& path, bool crc, int32_t* status) {
    FwSignature sig;
    *status = SptiUpdate_p::get_fwsig_from_bin(path, sig.bytes.data(), fw::kSignatureSize, crc);
    return sig;
  }
  ImageFiles files;
};

TEST_F(FwImageFile, GoodImageReadsBackItsFields) {
  FwImageRecipe recipe;
  recipe.chipCode = 21;
  recipe.major = 2;
  recipe.minor = 5;
  recipe.patch = 9;
  recipe.buildDate = 20250102;
  const std::string path = files.image("good.bin", recipe, 10000);
  int32_t status = -9;
  const FwSignature sig = readSig(path, true, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(sig.magic(), fw::kMagicNormal);
  EXPECT_EQ(sig.chip_code(), 21);
  EXPECT_EQ(sig.crc_offset(), 2048u);
  EXPECT_EQ(sig.crc_length(), 10000u);
  // The default region A spans the whole file, the 2048 bytes before the payload included, while
  // the CRC range starts after them.
  EXPECT_EQ(sig.region_a().len, 12048u);
  FwVersionRecord v;
  ASSERT_EQ(SptiUpdate_p::get_fw_ver_from_bin(path, &v), 0);
  EXPECT_EQ(v.minor, 5u);
  EXPECT_EQ(v.build_date, 20250102u);
  EXPECT_EQ(get_bin_size(path), 12048);
}

// Every way the CRC check must fail; none may pass as a good image.
TEST_F(FwImageFile, CrcFailures) {
  std::vector<uint8_t> image = buildFwImage({}, patternPayload(9000, 3));
  std::vector<uint8_t> flipped = image;
  flipped[5000] ^= 0x01;
  std::vector<uint8_t> truncated(image.begin(), image.end() - 100);
  std::vector<uint8_t> badStored = image;
  // Here the payload is intact and only the stored checksum is wrong.
  badStored[fw::kCrc32] ^= 0x80;
  FwImageRecipe beyond;
  // The range would end at 2048 + 20000 = 22048, but the file has only 2048 + 9000 = 11048 bytes.
  beyond.crcRange = std::make_pair(2048u, 20000u);

  const std::pair<const char*, std::string> cases[] = {
      {"payload bit flipped", files.write("flip.bin", flipped)},
      {"truncated inside the range", files.write("trunc.bin", truncated)},
      {"stored CRC damaged", files.write("stored.bin", badStored)},
      {"range beyond the file", files.image("beyond.bin", beyond, 9000)},
  };
  for (const auto& [what, path] : cases) {
    int32_t status = 0;
    LogCapture log;
    readSig(path, true, &status);
    EXPECT_EQ(log.count("[CRITICAL]SptiUpdate_p::get_fwsig_from_bin("), 1u) << what;
    EXPECT_EQ(status, -1) << what;
    // The same files load without the check, which shows that the CRC alone caused the failure
    // above.
    readSig(path, false, &status);
    EXPECT_EQ(status, 0) << what << " (without the check)";
  }
  // The count of a truncated file is the range bytes that exist.
  LogCapture log;
  int32_t status = 0;
  readSig(cases[1].second, true, &status);
  // 11048 bytes less the 100 cut off and the 2048 before the range leave 8900.
  EXPECT_EQ(log.count(") CRC Error: when reading 8900. CRC Error: chkCRCval = "), 1u) << log.joined();
}

TEST_F(FwImageFile, ShorterThanTheBlockOrMissing) {
  // 90 bytes cannot fill the signature block, so the read fails even with the CRC check off.
  const std::string shortFile = files.write("short.bin", std::vector<uint8_t>(90, 0));
  int32_t status = 0;
  readSig(shortFile, false, &status);
  EXPECT_EQ(status, -1);
  readSig(files.dir() + "/missing.bin", false, &status);
  EXPECT_EQ(status, -1);
  FwVersionRecord v;
  EXPECT_EQ(SptiUpdate_p::get_fw_ver_from_bin(shortFile, &v), -1);
  EXPECT_EQ(get_bin_size(files.dir() + "/missing.bin"), -1);
  EXPECT_EQ(image_flash_end(files.dir() + "/missing.bin"), -1);
  EXPECT_FALSE(is_bin_for_chip(files.dir() + "/missing.bin", ICSeries(), false));
}

struct BootTargetCase {
  uint32_t magic, kind;
  int32_t target;
};

// The kind matters for the normal magic: 0 and 1 boot from flash, while 2 and 77 lead to golden.
// An unknown magic gives BOOT_UNKNOWN rather than a default target.
TEST(FwSignatureBootTarget, ByMagicAndKind) {
  const BootTargetCase cases[] = {
      {fw::kMagicNormal, 0, BOOT_FLASH},   {fw::kMagicNormal, 1, BOOT_FLASH},
      {fw::kMagicNormal, 2, BOOT_GOLDEN},  {fw::kMagicNormal, 77, BOOT_GOLDEN},
      {fw::kMagicGolden, 0, BOOT_GOLDEN},  {fw::kMagicRomRequest, 0, BOOT_ROM},
      {0x12345678, 0, BOOT_UNKNOWN},
  };
  for (const BootTargetCase& c : cases) {
    FwSignature sig;
    sig.set_magic(c.magic);
    sig.set_kind(c.kind);
    EXPECT_EQ(fwsig_boot_target(sig), c.target) << std::hex << c.magic << " kind " << c.kind;
  }
}

struct FitCase {
  const char* what;
  uint32_t magic;
  uint8_t chipCode;
  uint8_t series;
  bool golden;
  bool fits;
};

// The chip code must belong to the series, whichever way the image is used; code 3 fits series 3
// and 4. A normal use also needs the normal magic. For golden use, series 3 and 8 require the
// golden magic, while 6 and 7 accept another. Series 0 stands for an unknown chip and skips all
// these checks.
TEST(FwSignatureFit, SeriesAndGoldenRule) {
  const FitCase cases[] = {
      {"golden image, series 3, as golden", fw::kMagicGolden, 3, 3, true, true},
      {"golden image, series 3, as normal", fw::kMagicGolden, 3, 3, false, false},
      {"normal image, series 3, as normal", fw::kMagicNormal, 3, 4, false, true},
      {"normal image, series 3, as golden", fw::kMagicNormal, 3, 3, true, false},
      {"series 7 ignores the magic for golden", fw::kMagicNormal, 21, 7, true, true},
      {"series 6 ignores the magic for golden", 0xDEADBEEF, 12, 6, true, true},
      {"series 6 still checks it for normal", 0xDEADBEEF, 12, 6, false, false},
      {"series 8 checks the magic for golden", fw::kMagicNormal, 22, 8, true, false},
      {"wrong chip code", fw::kMagicNormal, 21, 8, false, false},
      {"golden rule still needs the chip code", fw::kMagicGolden, 21, 6, true, false},
      {"unknown chip takes anything", 0xDEADBEEF, 99, 0, true, true},
  };
  for (const FitCase& c : cases) {
    FwSignature sig;
    sig.set_magic(c.magic);
    sig.set_chip_code(c.chipCode);
    EXPECT_EQ(fwsig_fits_series(sig, c.series, c.golden), c.fits) << c.what;
  }
}

TEST_F(FwImageFile, ChipFitAndFlashEndFromTheFile) {
  FwImageRecipe recipe;
  recipe.magic = fw::kMagicGolden;
  recipe.regionA = ImageRegion{0, 0xFF0000, 0x20000};
  const std::string path = files.image("golden.bin", recipe, 100);
  const IcModel* series3 = &ic_model_table()[6];
  // Guards the fixed index above: if the model table is reordered, the test stops here instead of
  // checking another series.
  ASSERT_EQ(series3->series, 3);
  EXPECT_TRUE(is_bin_for_chip(path, ICSeries(*series3), true));
  EXPECT_FALSE(is_bin_for_chip(path, ICSeries(*series3), false));
  // The end is kept to 24 bits: 0xFF0000 + 0x20000 = 0x1010000 becomes 0x010000. The region is
  // also far longer than this small file, which does not matter to this calculation.
  EXPECT_EQ(image_flash_end(path), 0x010000);

  FwSignature sig;
  sig.set_region_a({0, 0x10000, 0x1F0000});
  EXPECT_EQ(fwsig_flash_end(sig), 0x200000);
}

// B comes before A in the file and ends at 0x1000, exactly where A starts, but their flash ranges
// are far apart. A piece across that border is therefore the case to watch.
class ImageRegionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sig.set_region_a({0x1000, 0x40000, 0x1000});
    sig.set_region_b({0x800, 0x80000, 0x800});
  }
  FwSignature sig;
};

TEST_F(ImageRegionsTest, MapsWholePiecesOnly) {
  struct Case {
    uint32_t offset, length;
    bool ok;
    uint32_t flash;
  } cases[] = {
      {0x1800, 0x800, true, 0x40800},  // region A
      {0x900, 0x100, true, 0x80100},   // region B
      {0xF00, 0x200, false, 0},        // straddles B's end and A's start
      {0x1F00, 0x200, false, 0},       // runs past A's end
      {0x0, 0x100, false, 0},          // before both regions
      {0xFFFFFF00, 0x200, false, 0},   // end wraps around 32 bits
  };
  for (const Case& c : cases) {
    uint32_t flash = 0;
    EXPECT_EQ(mapImagePiece(sig, c.offset, c.length, &flash), c.ok) << std::hex << c.offset;
    // After a refusal only the return value counts; the flash offset is not checked.
    if (!c.ok) continue;
    EXPECT_EQ(flash, c.flash) << std::hex << c.offset;
  }
}

// Region B is never set here, so it must match no offset. A covers 0 to 0xFFF, which makes 0x1000
// the first byte outside and 0xFFF the last one inside.
TEST_F(ImageRegionsTest, AbsentRegionMapsNothing) {
  FwSignature onlyA;
  onlyA.set_region_a({0, 0, 0x1000});
  uint32_t flash = 0;
  EXPECT_FALSE(mapImagePiece(onlyA, 0x1000, 1, &flash));
  EXPECT_TRUE(mapImagePiece(onlyA, 0xFFF, 1, &flash));
  EXPECT_EQ(flash, 0xFFFu);
}

TEST_F(ImageRegionsTest, BackwardChunksStopAtRegionStarts) {
  // Going backward, the position is the end of the next piece, not its start. 0x2000 is A's end,
  // and a full 0x400 bytes fit below it.
  EXPECT_EQ(nextImageChunk(sig, 0x2000, 0x2000, 0x400, true, true), 0x400u);
  EXPECT_EQ(nextImageChunk(sig, 0x1000, 0x2000, 0x400, true, true), 0x400u);  // counts down to B
  EXPECT_EQ(nextImageChunk(sig, 0x800, 0x2000, 0x400, true, true), 0u);      // at B.src
  // Only 0x100 bytes lie between 0x1100 and A's start at 0x1000, so the piece stops there although
  // 0x10000 are allowed.
  EXPECT_EQ(nextImageChunk(sig, 0x1100, 0x2000, 0x10000, true, true), 0x100u);
}

TEST(ImageChunks, BackwardWithRegionsGivesTheShortPieceFirst) {
  FwSignature sig;
  const uint32_t size = 0x25100;
  sig.set_region_a({0, 0, size});
  std::vector<uint32_t> pieces;
  // Walks from the file's end to 0. The first piece takes the remainder, 0x25100 modulo 0x10000 =
  // 0x5100, which brings the position to the aligned 0x20000.
  for (uint32_t pos = size; pos > 0;) {
    const uint32_t len = nextImageChunk(sig, pos, size, 0x10000, true, true);
    // A length of 0 would leave the position unchanged and the loop would never end.
    ASSERT_GT(len, 0u);
    pieces.push_back(len);
    pos -= len;
    EXPECT_EQ(pos % 0x10000, 0u) << "every piece after the first starts aligned";
  }
  EXPECT_EQ(pieces, (std::vector<uint32_t>{0x5100, 0x10000, 0x10000}));
}

TEST(ImageChunks, WithoutRegions) {
  FwSignature sig;
  EXPECT_EQ(nextImageChunk(sig, 0, 0x2500, 0x1000, false, false), 0x1000u);
  // Forward, the file's end limits the last piece: 0x2500 - 0x2000 = 0x500.
  EXPECT_EQ(nextImageChunk(sig, 0x2000, 0x2500, 0x1000, false, false), 0x500u);
  // Backward, the distance to the file's start limits it: only 0x500 bytes are left below the
  // position.
  EXPECT_EQ(nextImageChunk(sig, 0x500, 0x2500, 0x1000, true, false), 0x500u);
  // A maximum of 0 gives a length of 0, so a loop over the pieces must check for it.
  EXPECT_EQ(nextImageChunk(sig, 0x5000, 0x5000, 0, true, false), 0u);
}

TEST(ImageChunks, ForwardWithRegions) {
  FwSignature sig;
  sig.set_region_a({0x1000, 0, 0x1000});
  sig.set_region_b({0x800, 0, 0x800});
  // Forward pieces stop at the end of their region: 0x2000 - 0x1100 = 0xF00 in A, and 0x1000 -
  // 0x900 = 0x700 in B, where A's bytes follow directly in the file.
  EXPECT_EQ(nextImageChunk(sig, 0x1100, 0x2000, 0x10000, false, true), 0xF00u);
  EXPECT_EQ(nextImageChunk(sig, 0x900, 0x2000, 0x10000, false, true), 0x700u);
  EXPECT_EQ(nextImageChunk(sig, 0x800, 0x2000, 0x10000, false, true), 0u);
}

}  // namespace
