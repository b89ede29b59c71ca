// Identification of bridges on the simulated bench: chip model, firmware
// texts, boot mode, link speed, INQUIRY checks, track id, hardware DMA.
#include <gtest/gtest.h>

#include "bridge/spti_usb.h"
#include "bridge/spti_usb_p.h"
#include "log_capture.h"
#include "protocol/vendor_protocol.h"
#include "recording_host.h"
#include "sim/bridge.h"

namespace {

using namespace protocol;

// Starts from the default configuration and sets only what the tests here vary; a test can change
// further fields before it passes the result to useBench.
sim::BridgeConfig bridgeOf(int modelId, const char* revision, const char* bootMode = "flash") {
  sim::BridgeConfig c;
  c.modelId = modelId;
  c.productRevision = revision;
  c.bootMode = bootMode;
  return c;
}

class IdentityTest : public SimBridgeTest {
 protected:
  // Runs `body` with stdout captured (failed commands dump their sense there).
  template <typename Body>
  void quietly(Body body) {
    // GoogleTest allows one stdout capture at a time, so calls to quietly must not be nested. The
    // captured text is thrown away.
    testing::internal::CaptureStdout();
    body();
    testing::internal::GetCapturedStdout();
  }
  SptiUsb usb;
  SptiUsb_p usbP;
};

// Each round puts a different bridge on the bench and checks the model found, its texts and the
// number of register reads it took.
TEST_F(IdentityTest, ModelsOnBothRegisterBlocks) {
  struct Case {
    int modelId;
    const char* revision;
    const char* name;
    const char* interface;
  } cases[] = {
      {12, "2.02", "KX5530AMB-VBS-CG", "PCIE/SATA"},  // four keys read, three-key row
      {2, "1.00", "XPE0405", "SATA"},                // package 4 on the older block
      {4, "2.00", "KX5530A_PD(*)", "PCIE"},
      {18, "1.01", "KX5570", "PCIE/SATA"},           // package register not read
      {30, "2.01", "KX5515GSR-VB-CG", "SATA"},
  };
  for (const Case& c : cases) {
    useBench({bridgeOf(c.modelId, c.revision)});
    ICSeries series;
    EXPECT_TRUE(usb.check_icseries(device(), &series)) << c.modelId;
    EXPECT_EQ(series.model_id(), c.modelId);
    EXPECT_EQ(series.model_name(), c.name);
    EXPECT_EQ(series.interface_name(), c.interface);
    // Three register reads mean that the package was read too. Models with an id below 17 need it,
    // the later ones must get by with a different number of reads.
    const bool packageRead = countRequests(kOpRead, cmd::kRegRead) == 3;
    EXPECT_EQ(packageRead, c.modelId < 17) << c.modelId;
    // Called by hand to end this round's bench before the next one is set up. GoogleTest calls it
    // once more after the test, so it has to cope with running twice in a row.
    TearDown();
  }
}

TEST_F(IdentityTest, UnknownChipGivesMinusTwoAndAnEmptyModel) {
  useBench({bridgeOf(0, "2.02")});
  IcModel model;
  // The id is preset so that the check below can tell a cleared model from one that was not
  // touched.
  model.model_id = 99;
  // -2 means that the registers were read but no row matched; a failed read gives -1 instead.
  EXPECT_EQ(usbP.get_icnode(device(), &model), -2);
  EXPECT_EQ(model.model_id, 0);
  // Starts as a real model, so a leftover from an earlier bridge would show up after the failed
  // check.
  ICSeries series(ic_model_table()[3]);
  EXPECT_FALSE(usb.check_icseries(device(), &series));
  EXPECT_EQ(series.series(), 0);
}

TEST_F(IdentityTest, FailedIdentificationReadStopsWithItsText) {
  useBench({bridgeOf(7, "2.02")});
  sim::FaultSpec fault;
  fault.kind = sim::FaultSpec::Kind::Status;
  fault.command = cmd::kRegRead;
  fault.skip = 1;  // the hardware id reads, the internal id fails
  bridge().addFault(fault);
  LogCapture log;
  IcModel model;
  quietly([&] { EXPECT_EQ(usbP.get_icnode(device(), &model), -1); });
  // One failed read leaves two entries: read_intID reports the command, then get_icnode reports
  // which step of the identification it ended.
  EXPECT_EQ(log.count("[CRITICAL]SptiUsb_p::read_intID("), 1u) << log.joined();
  EXPECT_EQ(log.count("[CRITICAL]SptiUsb_p::get_icnode("), 1u);
  EXPECT_EQ(log.count(") Get intid fail.\n"), 1u);
}

TEST_F(IdentityTest, FirmwareTextsAndDeviceString) {
  sim::BridgeConfig c = bridgeOf(7, "2.02");
  c.fwVersion = "3.1.4";
  // Only six digits, so the date comes out padded to eight: 00210711 becomes 0021.07.11.
  c.fwDate = 210711;
  c.vendor = "ABC";
  c.product = "BRIDGE";
  useBench({c});
  std::string version, date, name;
  ASSERT_EQ(usb.get_fwver_str(device(), &version, &date), 0);
  EXPECT_EQ(version, "3.1.4");
  EXPECT_EQ(date, "0021.07.11");
  ASSERT_EQ(usb.get_device_str(device(), &name), 0);
  // Vendor and product are joined by a single space.
  EXPECT_EQ(name, "ABC BRIDGE");
  EXPECT_TRUE(usb.is_target(device()));
  EXPECT_FALSE(usb.is_cdrom_mode(device()));
}

// A bridge whose INQUIRY texts hold control or non-ASCII bytes: the name
// stays one printable line.
TEST_F(IdentityTest, DeviceStringOfABrokenBridgeIsOnePrintableLine) {
  sim::BridgeConfig c = bridgeOf(7, "2.02");
  c.vendor = "AB\rC";
  c.product = "BRI\nDGE\x7f\xc3\xa9";
  useBench({c});
  std::string name;
  ASSERT_EQ(usb.get_device_str(device(), &name), 0);
  // Each unprintable byte becomes one question mark, so the two bytes of a UTF-8 character give
  // two. With the 0x7F before them that makes three at the end.
  EXPECT_EQ(name, "AB?C BRI?DGE???");
}

TEST_F(IdentityTest, BootModeOfEachStart) {
  const std::pair<const char*, const char*> cases[] = {
      {"rom", "Rom"}, {"flash", "Flash"}, {"golden", "Golden"}};
  for (const auto& [mode, text] : cases) {
    // A new bench per round, because the boot mode is part of the configuration the bridge starts
    // with.
    useBench({bridgeOf(7, "2.02", mode)});
    std::string shown;
    EXPECT_EQ(usb.get_boot_str(device(), &shown), 0);
    EXPECT_EQ(shown, text);
    TearDown();
  }
}

TEST_F(IdentityTest, LinkSpeedTexts) {
  useBench({bridgeOf(7, "2.02")});
  std::string text = "before";
  ASSERT_EQ(usb.get_lnkspeed_str(device(), &text), 0);
  EXPECT_EQ(text, "SUPER");
  // Only the low three bits choose the speed: 0xF6 & 7 is 6, a state without a speed. The call
  // still succeeds and gives a text.
  bridge().writeRegister(kUsb3LinkStateReg, 0xF6);  // low bits 6: no speed
  ASSERT_EQ(usb.get_lnkspeed_str(device(), &text), 0);
  EXPECT_EQ(text, "UNKNOWN");

  sim::FaultSpec fault;
  fault.kind = sim::FaultSpec::Kind::Status;
  fault.command = cmd::kRegRead;
  bridge().addFault(fault);
  text = "kept";
  // A failed read returns 2 here, not -1, and leaves the caller's text alone, unlike an unknown
  // state, which overwrites it.
  quietly([&] { EXPECT_EQ(usb.get_lnkspeed_str(device(), &text), 2); });
  EXPECT_EQ(text, "kept");
}

TEST_F(IdentityTest, RevisionAndPeripheralTypeChecks) {
  sim::BridgeConfig other = bridgeOf(7, "3.10");
  // 5 is the SCSI peripheral device type for CD and DVD drives.
  other.peripheralType = 5;
  useBench({other});
  EXPECT_FALSE(usb.is_target(device()));
  EXPECT_TRUE(usb.is_cdrom_mode(device()));
}

TEST_F(IdentityTest, TrackIdIsCreatedOnceAndThenKept) {
  useBench({bridgeOf(7, "2.02")});
  uint32_t first = 0, second = 0;
  ASSERT_EQ(usb.write_trackID_autogen(device(), &first), 0);
  EXPECT_NE(first, 0u);
  // Reads the register of the simulated bridge directly, so an id that was returned but never
  // stored would be noticed.
  EXPECT_EQ(bridge().readRegister(bridge().miscRegBase() + reg::kTrackId), first);
  // Forgets the requests recorded so far; otherwise the write of the first call would count
  // against the second.
  host().clear();
  ASSERT_EQ(usb.write_trackID_autogen(device(), &second), 0);
  EXPECT_EQ(second, first);
  EXPECT_EQ(countRequests(kOpWrite, cmd::kRegWrite), 0u);  // a set id is never written
}

TEST_F(IdentityTest, TrackIdReadFailureIsAWarning) {
  useBench({bridgeOf(7, "2.02")});
  sim::FaultSpec fault;
  fault.kind = sim::FaultSpec::Kind::Status;
  fault.command = cmd::kRegRead;
  bridge().addFault(fault);
  LogCapture log;
  // Preset to 5 to show that a failure sets the id to 0 and does not leave an old one standing.
  uint32_t id = 5;
  quietly([&] { EXPECT_EQ(usb.write_trackID_autogen(device(), &id), -1); });
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(log.count("[WARNING]SptiUsb::write_trackID_autogen("), 1u) << log.joined();
}

TEST_F(IdentityTest, HardwareDmaIsWrittenOnlyWhenItDiffers) {
  useBench({bridgeOf(7, "2.02")});
  // The bridge starts with hardware DMA on, so asking for 1 needs no write.
  ASSERT_EQ(usb.hwdma_set_enable(device(), 1), 0);
  EXPECT_EQ(countRequests(kOpWrite, cmd::kHwDmaWrite), 0u);
  ASSERT_EQ(usb.hwdma_set_enable(device(), 0), 0);
  // The count runs over the whole test; it is 1 because the first call added nothing.
  EXPECT_EQ(countRequests(kOpWrite, cmd::kHwDmaWrite), 1u);
  // 9 is neither on nor off, so the flag must really have been filled in.
  uint8_t flag = 9;
  ASSERT_EQ(usbP.hwdma_is_enabled(device(), &flag), 0);
  EXPECT_EQ(flag, 0);
}

}  // namespace
