// The SCSI transport against the simulated bridge: request forms, retries,
// status handling and the adapter cache.
#include "bridge/scsi_transport.h"

#include <gtest/gtest.h>

#include <vector>

#include "bridge/spti_usb_p.h"
#include "log_capture.h"
#include "platform/win_error.h"
#include "protocol/vendor_protocol.h"
#include "recording_host.h"
#include "sim/bridge.h"

namespace {

using protocol::kFlashWindow;
using sim::FaultSpec;

// Builds a fault that makes the given number of requests fail with a driver error code; later
// requests go through again, which is what lets a retry succeed.
FaultSpec driverError(int32_t code, int count) {
  FaultSpec fault;
  fault.kind = FaultSpec::Kind::DriverError;
  fault.code = code;
  fault.count = count;
  return fault;
}

// Gives each test a fresh bridge with default settings.
class TransportTest : public SimBridgeTest {
 protected:
  void SetUp() override { useBench({sim::BridgeConfig{}}); }
  SptiUsb_p usb;
};

// The form changes at exactly 4096 bytes: 4095 still goes buffered, 4096 goes direct.
TEST_F(TransportTest, FormFollowsLength) {
  struct Case {
    uint32_t length;
    platform::PassThroughForm form;
  } cases[] = {{1, platform::PassThroughForm::Buffered},
               {4095, platform::PassThroughForm::Buffered},
               {4096, platform::PassThroughForm::Direct},
               {0x10000, platform::PassThroughForm::Direct}};
  for (const Case& c : cases) {
    // Forgets the previous row's request, so that index 0 is the one under test.
    host().clear();
    std::vector<uint8_t> data(c.length);
    ASSERT_EQ(usb.read_mem(device(), kFlashWindow, data.data(), c.length), 0);
    ASSERT_EQ(host().requests().size(), 1u);
    EXPECT_EQ(host().requests()[0].form, c.form) << c.length;
    EXPECT_EQ(host().requests()[0].length, c.length);
  }
}

TEST_F(TransportTest, BufferedAndDirectCarryTheSameData) {
  // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so data taken from a
  // wrong small offset, such as 0 instead of 10, would show.
  for (uint32_t i = 0; i < 8192; ++i) bridge().flash()[i] = static_cast<uint8_t>(i * 7 + 3);
  std::vector<uint8_t> small(100), large(8192);
  ASSERT_EQ(usb.read_mem(device(), kFlashWindow + 10, small.data(), 100), 0);
  ASSERT_EQ(usb.read_mem(device(), kFlashWindow, large.data(), 8192), 0);
  for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(small[i], bridge().flash()[10 + i]);
  EXPECT_EQ(large, std::vector<uint8_t>(bridge().flash().begin(), bridge().flash().begin() + 8192));
}

// At most one retry is made. Code 31 earns it on a read; code 1117 earns it on a 4-byte write, but
// not on a read or an 8-byte write. Two failures in a row therefore end after the second request
// with the driver's code as the result.
TEST_F(TransportTest, DriverErrorRetryRules) {
  struct Case {
    const char* name;
    int32_t code;
    int failures;
    uint8_t vndCmd;  // 0x92 read or 0x23 register write
    uint32_t length;
    size_t expectedRequests;
    int32_t expectedStatus;
  } cases[] = {
      {"read, 31 once: one retry", platform::kErrorGenFailure, 1, 0x92, 4, 2, 0},
      {"read, 31 twice: gives up", platform::kErrorGenFailure, 2, 0x92, 4, 2, platform::kErrorGenFailure},
      {"short write, 1117: one retry", platform::kErrorIoDevice, 1, 0x23, 4, 2, 0},
      {"read, 1117: no retry", platform::kErrorIoDevice, 1, 0x92, 4, 1, platform::kErrorIoDevice},
      {"8-byte write, 1117: no retry", platform::kErrorIoDevice, 1, 0x23, 8, 1, platform::kErrorIoDevice},
      {"other code: no retry", platform::kErrorDeviceNotConnected, 1, 0x92, 4, 1,
       platform::kErrorDeviceNotConnected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops whatever an earlier row left armed, so each row starts with its own fault alone.
    bridge().clearFaults();
    bridge().addFault(driverError(c.code, c.failures));
    host().clear();
    LogCapture log;
    std::vector<uint8_t> data(c.length);
    const uint32_t address = c.vndCmd == 0x92 ? kFlashWindow : bridge().miscRegBase() + 0x40;
    const int32_t status = c.vndCmd == 0x92 ? usb.read_mem(device(), address, data.data(), c.length)
                                            : usb.write_reg(device(), address, data.data(), c.length);
    EXPECT_EQ(status, c.expectedStatus);
    EXPECT_EQ(host().requests().size(), c.expectedRequests);
    // One warning is logged for each repeated request, so a single request logs none.
    EXPECT_EQ(log.count("[WARNING]scsi_pass_through"), c.expectedRequests - 1);
    // The final failure is logged once, with its code in hex: 1117 appears as 0x45d.
    if (c.expectedStatus != 0) {
      char text[32];
      std::snprintf(text, sizeof text, "Error(0x%x) ", c.expectedStatus);
      EXPECT_EQ(log.count(std::string("[CRITICAL]scsi_pass_through")), 1u) << log.joined();
      EXPECT_EQ(log.count(text), 1u) << log.joined();
    }
  }
}

TEST_F(TransportTest, RetryWarningNamesCodeAndText) {
  bridge().addFault(driverError(platform::kErrorGenFailure, 1));
  LogCapture log;
  uint8_t data[4];
  ASSERT_EQ(usb.read_mem(device(), kFlashWindow, data, 4), 0);
  ASSERT_EQ(log.lines().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // line's beginning.
  EXPECT_EQ(log.lines()[0].rfind("[WARNING]scsi_pass_through(", 0), 0u);
  EXPECT_NE(log.lines()[0].find(") Retry due to (0x1f) The device did not accept the request.\n"),
            std::string::npos);
}

// A device that ends the data phase early leaves part of the buffer
// unfilled: the read fails (1117) instead of handing back those bytes, on
// both request forms; the next read is whole again.
TEST_F(TransportTest, ShortReadIsAnIoErrorNotData) {
  // One length below 4096 and one above it, to cover both request forms.
  for (uint32_t length : {64u, 8192u}) {
    FaultSpec fault;
    fault.kind = FaultSpec::Kind::ShortRead;
    bridge().addFault(fault);
    LogCapture log;
    std::vector<uint8_t> data(length);
    EXPECT_EQ(usb.read_mem(device(), kFlashWindow, data.data(), length), platform::kErrorIoDevice) << length;
    EXPECT_EQ(log.count("short transfer:"), 1u) << log.joined();
    // The fault has not been cleared yet: it is spent by the first read, so the second gets the
    // full data.
    EXPECT_EQ(usb.read_mem(device(), kFlashWindow, data.data(), length), 0) << length;
    bridge().clearFaults();
  }
}

TEST_F(TransportTest, CheckConditionReturnsTwoWithTextAndSenseDump) {
  LogCapture log;
  CdbBlock cdb;
  cdb.length() = 16;
  cdb.cdb()[0] = 0xE2;
  cdb.cdb()[4] = 0x77;  // no such command
  uint8_t data[4];
  uint8_t sense[32] = {};
  testing::internal::CaptureStdout();
  // Called directly instead of through a read method, so that the test can send a command the
  // bridge does not know and pass its own sense buffer.
  const int32_t status = scsi_pass_through(device(), cdb, data, 4, SCSI_IOCTL_DATA_IN, 10, 0, sense);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 2);
  EXPECT_EQ(log.count("Error(0x2) Check condition."), 1u) << log.joined();
  // The low four bits of byte 2 hold the sense key in this sense format; the mask drops the flag
  // bits above it.
  EXPECT_EQ(sense[2] & 0x0F, 0x05);  // ILLEGAL REQUEST handed to the caller
  EXPECT_EQ(out.rfind("Sense Info: 70 00 05 ", 0), 0u) << out;
  // The dump prints all 32 bytes at three characters each, 96 in all, besides the fixed text.
  EXPECT_EQ(out.size(), std::string("Sense Info: \n").size() + 32 * 3);
}

TEST_F(TransportTest, UnlistedStatusIsUnhandledError) {
  FaultSpec fault;
  fault.kind = FaultSpec::Kind::Status;
  fault.status = 0x22;
  bridge().addFault(fault);
  LogCapture log;
  uint8_t data[4];
  testing::internal::CaptureStdout();
  EXPECT_EQ(usb.read_mem(device(), kFlashWindow, data, 4), 0x22);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(log.count("Error(0x22) Unhandled error."), 1u) << log.joined();
}

// The same rejected command as in the check condition test, but with the ignore flag set to 1: the
// result is 0, with nothing printed or logged. A caller that sets the flag has to look at the
// sense bytes to notice the failure.
TEST_F(TransportTest, IgnoreStatusReturnsZeroSilentlyButFillsSense) {
  LogCapture log;
  CdbBlock cdb;
  cdb.length() = 16;
  cdb.cdb()[0] = 0xE2;
  cdb.cdb()[4] = 0x77;
  uint8_t data[4] = {};
  uint8_t sense[32] = {};
  testing::internal::CaptureStdout();
  EXPECT_EQ(scsi_pass_through(device(), cdb, data, 4, SCSI_IOCTL_DATA_IN, 10, 1, sense), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(sense[2] & 0x0F, 0x05);
}

TEST_F(TransportTest, AdapterIsQueriedOncePerHandle) {
  uint8_t data[4];
  ASSERT_EQ(usb.read_mem(device(), kFlashWindow, data, 4), 0);
  ASSERT_EQ(usb.read_mem(device(), kFlashWindow, data, 4), 0);
  // The second read on the same handle uses the remembered adapter properties.
  EXPECT_EQ(host().adapterQueries(), 1);
}

// The adapter is queried before the first request, so a handle that is not open fails there and
// the command never goes out.
TEST_F(TransportTest, AdapterQueryFailureSendsNothing) {
  dHandle closed;  // never opened
  uint8_t data[4];
  LogCapture log;
  const int32_t status = usb.read_mem(closed, kFlashWindow, data, 4);
  EXPECT_EQ(status, platform::kErrorInvalidHandle);
  EXPECT_TRUE(host().requests().empty());
  EXPECT_EQ(log.count("Error(0x6) The device handle is not open."), 1u) << log.joined();
}

// Sets up no bridge of its own, because each test needs other adapter settings.
class AdapterTest : public SimBridgeTest {};

TEST_F(AdapterTest, StorageRequestBlockAdapterIsRefused) {
  sim::BridgeConfig config;
  config.srbType = 1;
  useBench({config});
  LogCapture log;
  uint8_t data[4];
  EXPECT_EQ(SptiUsb_p().read_mem(device(), kFlashWindow, data, 4), -1);
  EXPECT_TRUE(host().requests().empty());
  EXPECT_EQ(log.count("SRB_TYPE_STORAGE_REQUEST_BLOCK not support."), 1u);
}

// The adapter reports a mask, and the alignment is the mask plus one: 15 means 16 bytes.
TEST_F(AdapterTest, UnalignedDirectBufferIsCopiedToAnAlignedOne) {
  struct Case {
    uint32_t mask;
    uint32_t alignment;
  } cases[] = {{0, 1}, {1, 2}, {3, 4}, {7, 8}, {15, 16}};
  for (const Case& c : cases) {
    sim::BridgeConfig config;
    config.alignmentMask = c.mask;
    useBench({config});
    for (uint32_t i = 0; i < 4096; ++i) bridge().flash()[i] = static_cast<uint8_t>(i ^ 0x5A);
    std::vector<uint8_t> storage(4096 + 32);
    uint8_t* unaligned = storage.data() + 1;
    // Moves on to an odd address, which is misaligned for each alignment here except 1. The 32
    // spare bytes leave room for the shift.
    if (reinterpret_cast<uintptr_t>(unaligned) % 2 == 0) ++unaligned;
    uint32_t alignment = 0;
    uint8_t srb = 0;
    ASSERT_EQ(QueryPropertyForDevice(device(), &alignment, &srb), 0);
    EXPECT_EQ(alignment, c.alignment);
    ASSERT_EQ(SptiUsb_p().read_mem(device(), kFlashWindow, unaligned, 4096), 0);
    // The last request is the read itself; its address has to be aligned although the caller's
    // buffer is not.
    EXPECT_EQ(host().requests().back().dataAddress % c.alignment, 0u);
    // The data must also be copied back from the aligned buffer into the caller's.
    EXPECT_TRUE(std::equal(unaligned, unaligned + 4096, bridge().flash().begin()));
    // Ends this row's bridge before the next row builds one. The framework calls TearDown again
    // after the test, so it has to bear a repeated call.
    TearDown();
  }
}

// Data going out is only read: buffers in read-only memory, small
// (buffered form) and large and unaligned (direct form through an aligned
// copy), are sent without being written to.
TEST_F(AdapterTest, WritesFromReadOnlyMemory) {
  static const uint8_t kScratch[4] = {0x11, 0x22, 0x33, 0x44};
  static const uint8_t kPage[4096 + 8] = {0x5A, 0x5B, 0x5C};
  sim::BridgeConfig config;
  config.alignmentMask = 3;
  useBench({config});
  SptiUsb_p usb;
  ASSERT_EQ(usb.write_misc_reg(device(), protocol::reg::kScratch14, kScratch, 4), 0);
  // Flash writes are refused until this unlock, so it has to come before write_mem.
  ASSERT_EQ(usb.fw_write_unlock(device()), 0);
  ASSERT_EQ(usb.write_mem(device(), kFlashWindow, kPage + 1, 4096, 4096), 0);
  // The write starts at the second byte of the page, so 0x5B and not 0x5A lands first.
  EXPECT_EQ(bridge().flash()[0], 0x5B);
  uint8_t back[4] = {};
  ASSERT_EQ(usb.read_misc_reg(device(), protocol::reg::kScratch14, back, 4), 0);
  EXPECT_TRUE(std::equal(back, back + 4, kScratch));
}

}  // namespace
