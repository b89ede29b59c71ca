// Writes shorter than a 4 KiB page read the page and write it back whole:
// a read corrupted on its way must never go back into the device. One
// corrupted read is read again; reads that keep disagreeing fail the write
// and leave the device as it was.
#include <gtest/gtest.h>

#include <vector>

#include "bridge/spti_usb_p.h"
#include "log_capture.h"
#include "platform/win_error.h"
#include "protocol/vendor_protocol.h"
#include "recording_host.h"
#include "sim/bridge.h"

namespace {

class WindowRewriteTest : public SimBridgeTest {
 protected:
  void SetUp() override {
    useBench({sim::BridgeConfig{}});
    for (size_t i = 0; i < 4096; ++i) bridge().paramWindow()[i] = uint8_t(i * 31 + 7);
    before_ = bridge().paramWindow();
    ASSERT_EQ(usb.fw_write_unlock(device()), 0);  // the firmware takes window writes only after it
  }
  void corruptReads(int count) {
    sim::FaultSpec fault;
    fault.kind = sim::FaultSpec::Kind::CorruptRead;
    fault.count = count;
    bridge().addFault(fault);
  }
  // The first 16 bytes of the window (the boot block's start) rewritten.
  int32_t writeHead() {
    const std::vector<uint8_t> head(16, 0x5A);
    return usb.write_mem(device(), protocol::kParamWindow, head.data(), 16, protocol::kPageSize);
  }
  SptiUsb_p usb;
  std::vector<uint8_t> before_;
};

TEST_F(WindowRewriteTest, OneCorruptedReadIsNotWrittenBack) {
  corruptReads(1);
  ASSERT_EQ(writeHead(), 0);
  std::vector<uint8_t> expected = before_;
  std::fill(expected.begin(), expected.begin() + 16, 0x5A);
  EXPECT_EQ(bridge().paramWindow(), expected);
  EXPECT_EQ(bridge().faultHits(), std::vector<int>{1});
}

TEST_F(WindowRewriteTest, ReadsThatKeepDisagreeingFailAndChangeNothing) {
  corruptReads(-1);
  LogCapture log;
  EXPECT_NE(writeHead(), 0);
  EXPECT_EQ(bridge().paramWindow(), before_);
  EXPECT_EQ(log.count("read differently 4 times"), 1u) << log.joined();
}

TEST_F(WindowRewriteTest, ConfigurationPageWriteKeepsTheBootBlockThroughACorruptedRead) {
  corruptReads(1);
  const std::vector<uint8_t> page(2048, 0xC3);
  ASSERT_EQ(usb.write_conf_page(device(), page.data(), 2048), 0);
  std::vector<uint8_t> expected = before_;
  std::copy(page.begin(), page.end(), expected.begin() + 2048);
  EXPECT_EQ(bridge().paramWindow(), expected);
}

}  // namespace
