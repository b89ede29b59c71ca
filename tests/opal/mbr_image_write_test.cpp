// The whole MBR image write on the simulated drive: the shadow table ends up
// equal to the image, chunk marks follow the room rule, and bad images fail
// clearly without leaving the write marked done.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "log_capture.h"
#include "opal/mbr_image_write.h"
#include "opal/opal_sed.h"
#include "opal/opal_sed_p.h"
#include "opal_sim_fixture.h"
#include "protocol/opal_protocol.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace op = protocol::opal;

class MbrImageWriteTest : public OpalSimTest {
 protected:
  std::string imageFile(size_t size, uint32_t seed = 7) {
    image_.resize(size);
    std::mt19937 random(seed);
    for (auto& b : image_) b = uint8_t(random());
    const fs::path path = temp_.file("image.img");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image_.data()), std::streamsize(size));
    return path.string();
  }

  TempDir temp_;
  fs::path dir_{temp_.path()};
  std::vector<uint8_t> image_;
};

struct WholeWriteCase {
  const char* name;
  uint32_t maxBuf;
  uint32_t properties;
  size_t imageSize;
  size_t chunks;
  // The image fills its last chunk exactly, which is then not marked last:
  // an empty marked chunk closes the write before MBRDone.
  bool closedByEmptyChunk;
};

TEST_F(MbrImageWriteTest, ShadowTableEqualsTheImageByteForByte) {
  const WholeWriteCase cases[] = {
      {"64 KiB buffer, no header room, several chunks", 0x10000, 0x8000, 300000, 5, false},
      {"4 KiB buffer with header room", 0x1000, 0x1000, 50000, 13, false},
      {"exactly one room: not marked last", 0x1000, 0x1000, 4002, 1, true},
      {"one byte less: marked last", 0x1000, 0x1000, 4001, 1, false},
      {"exactly one room without header", 0x10000, 0x8000, 65480, 1, true},
      {"one byte image", 0x8000, 0x8000, 1, 1, false},
  };
  for (const WholeWriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim::OpalDriveConfig config = deliveredOpalDrive();
    config.properties = c.properties;
    useOpalDrive(config, c.maxBuf);
    const std::string path = imageFile(c.imageSize);
    std::vector<uint64_t> progress;
    std::string error;
    ASSERT_EQ(write_mbr_image(device(), path,
                              [&](uint64_t written, uint64_t) { progress.push_back(written); },
                              &error),
              0)
        << error;
    EXPECT_EQ(drive().shadow, image_);
    EXPECT_EQ(opalCalls(op::fn::kWriteMbr), c.chunks + c.closedByEmptyChunk);
    EXPECT_TRUE(drive().lastChunkSeen);
    EXPECT_TRUE(drive().mbrDone);
    EXPECT_TRUE(drive().mbrEnabled);
    ASSERT_EQ(progress.size(), c.chunks);
    EXPECT_EQ(progress.back(), c.imageSize);
    // Hardware DMA is stopped before the write starts.
    EXPECT_EQ(countRequests(0xE3, 0x4B), 1u);
    OpalSimTest::TearDown();
  }
}

TEST_F(MbrImageWriteTest, WritingAgainCleansFirstAndReplacesTheImage) {
  useOpalDrive(deliveredOpalDrive(), 0x8000);
  std::string error;
  ASSERT_EQ(write_mbr_image(device(), imageFile(100000, 1), {}, &error), 0) << error;
  ASSERT_EQ(write_mbr_image(device(), imageFile(3000, 2), {}, &error), 0) << error;
  EXPECT_EQ(drive().shadow, image_);  // the revert emptied the table first
  EXPECT_EQ(opalCalls(op::fn::kRevertTper), 1u);
}

TEST_F(MbrImageWriteTest, ImageThatShrinksDuringTheWriteFailsBeforeDone) {
  useOpalDrive(deliveredOpalDrive(), 0x1000);
  const std::string path = imageFile(20000);
  std::string error;
  const int32_t status = write_mbr_image(
      device(), path, [&](uint64_t written, uint64_t) {
        if (written < 8000) fs::resize_file(path, 6000);
      },
      &error);
  EXPECT_NE(status, 0);
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("File read error."), std::string::npos) << error;
  EXPECT_FALSE(drive().mbrDone);
  EXPECT_EQ(opalCalls(op::fn::kMbrDone), 0u);
}

TEST_F(MbrImageWriteTest, ImageThatVanishesDuringTheWriteFailsBeforeDone) {
  useOpalDrive(deliveredOpalDrive(), 0x1000);
  const std::string path = imageFile(20000);
  std::string error;
  const int32_t status = write_mbr_image(
      device(), path, [&](uint64_t, uint64_t) { fs::remove(path); }, &error);
  EXPECT_NE(status, 0);
  EXPECT_NE(error.find(path + ": the image changed or vanished during the write"), std::string::npos)
      << error;
  EXPECT_EQ(opalCalls(op::fn::kMbrDone), 0u);
}

TEST_F(MbrImageWriteTest, BadImagesAreRefusedBeforeAnythingIsSent) {
  useOpalDrive(deliveredOpalDrive());
  const fs::path huge = dir_ / "huge.img";
  std::ofstream(huge).close();
  fs::resize_file(huge, 4ull << 30);  // sparse: no disk space used
  const fs::path empty = dir_ / "empty.img";
  std::ofstream(empty).close();
  struct Case {
    fs::path path;
    const char* says;
  };
  const Case cases[] = {
      {huge, "must be smaller than 4 GiB"},
      {empty, "the image is empty"},
      {dir_ / "missing.img", "cannot read"},
  };
  host().clear();
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(write_mbr_image(device(), c.path.string(), {}, &error), -1) << c.says;
    EXPECT_NE(error.find(c.path.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  EXPECT_TRUE(host().requests().empty());
}

TEST_F(MbrImageWriteTest, LargestImageSizePassesTheSizeCheck) {
  // 4 GiB - 1 is accepted; the drive's 8 MiB table is what then refuses it.
  useOpalDrive(deliveredOpalDrive());
  const fs::path path = dir_ / "big.img";
  std::ofstream(path).close();
  fs::resize_file(path, (4ull << 30) - 1);
  std::string error;
  int32_t method = 0;
  EXPECT_EQ(write_mbr_image(device(), path.string(), {}, &error, &method), op::status::kInvalidParameter);
  EXPECT_EQ(method, op::status::kInvalidParameter);
  EXPECT_NE(error.find("Opal write mbr failed at offset"), std::string::npos) << error;
  // Where the drive was left and what puts it back.
  EXPECT_NE(error.find("The drive is left taken over with its MSID (Locking SP active, MBR "
                       "shadowing on, MBRDone not set"),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("an MBR clean puts it back in its delivered state."), std::string::npos);
  EXPECT_GT(opalCalls(op::fn::kWriteMbr), 100u);
  EXPECT_LE(drive().shadow.size(), size_t(8u << 20));
  EXPECT_FALSE(drive().mbrDone);
}

// Drives that cannot be written are refused before they are taken over: no
// Opal, no shadow MBR, a discovery answer of garbage (it reads as no
// shadow MBR), another owner.
TEST_F(MbrImageWriteTest, DrivesThatCannotBeWrittenAreRefusedBeforeTheTakeover) {
  sim::OpalDriveConfig noShadow = deliveredOpalDrive();
  noShadow.shadowSupported = false;
  sim::OpalDriveConfig garbage = deliveredOpalDrive();
  garbage.garbageDiscovery = true;
  sim::OpalDriveConfig owned = deliveredOpalDrive();
  owned.ownerPassword = "owner-secret";
  const std::pair<sim::OpalDriveConfig, const char*> cases[] = {
      {sim::OpalDriveConfig{}, "The drive does not speak Opal; it was not touched."},
      {noShadow, "The drive has no shadow MBR; it was not taken over."},
      {garbage, "Clean mbr failed."},  // it reads as taken over, and the revert is refused
      {owned, "The drive's MSID does not authenticate"},
  };
  for (const auto& [config, expected] : cases) {
    SCOPED_TRACE(expected);
    useOpalDrive(config);
    const sim::OpalDriveState before = drive();
    LogCapture log;
    std::string error;
    EXPECT_NE(write_mbr_image(device(), imageFile(1000), {}, &error), 0);
    EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
    EXPECT_EQ(opalCalls(op::fn::kTakeOwnership), 0u);
    EXPECT_EQ(drive().sidPin, before.sidPin);
    EXPECT_EQ(drive().lockingActive, before.lockingActive);
    EXPECT_EQ(drive().mbrEnabled, before.mbrEnabled);
    OpalSimTest::TearDown();
  }
}

// A drive an earlier write left taken over without shadowing is put back by
// the clean; a drive in its delivered state has nothing to clean.
TEST_F(MbrImageWriteTest, CleanRevertsADriveLeftTakenOver) {
  sim::OpalDriveConfig leftOwned = deliveredOpalDrive();
  leftOwned.lockingActive = true;  // SID and Admin1 PINs are the MSID
  useOpalDrive(leftOwned);
  OpalSed opal;
  bool changed = false;
  ASSERT_EQ(clean_mbr_if_enabled(opal, device(), &changed), 0);
  EXPECT_TRUE(changed);
  EXPECT_FALSE(drive().lockingActive);
  ASSERT_EQ(clean_mbr_if_enabled(opal, device(), &changed), 0);
  EXPECT_FALSE(changed);
}

// A transport failure while reading the drive facts or checking the MSID is
// a failure, not "nothing to clean"; a TCG status is recorded as one.
TEST_F(MbrImageWriteTest, CleanReportsTransportFailures) {
  struct Case {
    const char* name;
    int command;
    int skip;
  } cases[] = {{"MSID read", 0xA8, 2}, {"MSID check", 0x27, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::OpalDriveConfig config = deliveredOpalDrive();
    config.mbrEnabled = true;
    config.lockingActive = true;
    useOpalDrive(config);
    sim::FaultSpec fault;
    fault.kind = sim::FaultSpec::Kind::DriverError;
    fault.code = 1117;
    fault.command = c.command;
    fault.skip = c.skip;
    bridge().addFault(fault);
    OpalSed opal;
    bool changed = true;
    EXPECT_EQ(clean_mbr_if_enabled(opal, device(), &changed), 1117);
    EXPECT_FALSE(changed);
    EXPECT_EQ(opal.d_func().last_method_status(), 0);
    EXPECT_TRUE(drive().mbrEnabled);
    OpalSimTest::TearDown();
  }
}

TEST_F(MbrImageWriteTest, BridgeWithoutATransferSizeFailsBeforeTheDriveIsTakenOver) {
  useOpalDrive(deliveredOpalDrive());
  sim::FaultSpec fault;
  fault.kind = sim::FaultSpec::Kind::DriverError;
  fault.code = 31;
  fault.command = 0xCA;  // the max buffer size query
  fault.count = -1;
  bridge().addFault(fault);
  std::string error;
  EXPECT_EQ(write_mbr_image(device(), imageFile(1000), {}, &error), 31);
  EXPECT_EQ(error, "Get max bufsize failed. 31");
  EXPECT_EQ(countRequests(0xE3, 0x4B), 1u);  // hardware DMA was stopped first
  EXPECT_EQ(opalCalls(op::fn::kTakeOwnership), 0u);
  EXPECT_FALSE(drive().owned);
}

TEST_F(MbrImageWriteTest, TheMsidIsNeverLoggedOrPrinted) {
  const std::string msid = deliveredOpalDrive().msid;
  LogCapture log;
  testing::internal::CaptureStdout();
  std::string error;
  useOpalDrive(deliveredOpalDrive(), 0x1000);
  EXPECT_EQ(write_mbr_image(device(), imageFile(10000), {}, &error), 0) << error;
  // A failing run logs method statuses and prints sense dumps; none carries it.
  OpalSimTest::TearDown();
  sim::OpalDriveConfig owned = deliveredOpalDrive();
  owned.ownerPassword = "owner-secret";
  useOpalDrive(owned, 0x1000);
  EXPECT_NE(write_mbr_image(device(), imageFile(10000), {}, &error), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.count("Failed. Not have authorization."), 0u) << log.joined();
  EXPECT_EQ(log.joined().find(msid), std::string::npos);
  EXPECT_EQ(out.find(msid), std::string::npos);
  EXPECT_EQ(error.find(msid), std::string::npos);
}

}  // namespace
