// The SG_IO header built for a pass-through request.
#include <gtest/gtest.h>

#include "sg_io.h"

namespace platform::linuxbackend {
namespace {

// Checks the sg_io_hdr_t that makeSgIoHeader fills from a ScsiPassThrough, one row per mix of
// direction, length and time-out. The first four fields are the label and the input, the last
// three the expected header values.
struct HeaderCase {
  const char* what;
  uint8_t dataIn;
  uint32_t length;
  uint32_t timeoutSeconds;
  int direction;
  unsigned int dxferLength;
  unsigned int timeoutMs;
};

TEST(LinuxSgIo, HeaderOfARequest) {
  const HeaderCase cases[] = {
      {"read", kDataIn, 36, 10, SG_DXFER_FROM_DEV, 36, 10000},
      {"write", kDataOut, 4096, 20, SG_DXFER_TO_DEV, 4096, 20000},
      {"no data phase", kDataUnspecified, 0, 1, SG_DXFER_NONE, 0, 1000},
      {"unspecified with a length", kDataUnspecified, 8, 1, SG_DXFER_NONE, 0, 1000},
      {"read of nothing", kDataIn, 0, 1, SG_DXFER_NONE, 0, 1000},
      {"time-out beyond the field", kDataIn, 4, 0xffffffffu, SG_DXFER_FROM_DEV, 4, 0xffffffffu},
  };
  uint8_t data[4096];
  for (const HeaderCase& c : cases) {
    ScsiPassThrough spt;
    spt.cdbLength = 12;
    spt.cdb[0] = 0x12;
    spt.dataIn = c.dataIn;
    spt.dataTransferLength = c.length;
    spt.timeOutValue = c.timeoutSeconds;
    sg_io_hdr_t hdr;
    ASSERT_TRUE(makeSgIoHeader(spt, data, &hdr)) << c.what;
    EXPECT_EQ(hdr.interface_id, 'S') << c.what;
    EXPECT_EQ(hdr.dxfer_direction, c.direction) << c.what;
    // Without a direction the length is dropped: unspecified with 8 bytes gives 0.
    EXPECT_EQ(hdr.dxfer_len, c.dxferLength) << c.what;
    EXPECT_EQ(hdr.dxferp, c.dxferLength ? data : nullptr) << c.what;
    // Seconds become milliseconds, 10 giving 10000, and a product too large for the field stops at
    // 0xffffffff instead of wrapping.
    EXPECT_EQ(hdr.timeout, c.timeoutMs) << c.what;
    // The header points into spt for command and sense, so spt must outlive its use.
    EXPECT_EQ(hdr.cmdp, spt.cdb) << c.what;
    EXPECT_EQ(hdr.cmd_len, 12) << c.what;
    EXPECT_EQ(hdr.sbp, spt.sense) << c.what;
    EXPECT_EQ(hdr.mx_sb_len, 32) << c.what;
  }
}

}  // namespace
}  // namespace platform::linuxbackend
