// DeviceIo of the Linux backend on a machine without SCSI devices: every
// failure comes back as a documented code, never a crash or a status byte.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "linux_device_io.h"
#include "platform/win_error.h"

namespace platform::linuxbackend {
namespace {

// A request that is fine in itself: TEST UNIT READY, or a read of `length`.
ScsiPassThroughBuffered bufferedRequest(uint32_t length = 0) {
  ScsiPassThroughBuffered request;
  request.spt.cdbLength = 6;
  request.spt.dataIn = length ? kDataIn : kDataUnspecified;
  request.spt.dataTransferLength = length;
  request.spt.timeOutValue = 5;
  return request;
}

class LinuxDeviceIoTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const NativeHandle handle : opened_) (void)io_.close(handle);
    if (!tempFile_.empty()) ::unlink(tempFile_.c_str());
  }

  NativeHandle openOk(const std::string& path) {
    NativeHandle handle = kInvalidHandle;
    EXPECT_EQ(io_.open(path, &handle), kErrorSuccess) << path;
    EXPECT_NE(handle, kInvalidHandle) << path;
    opened_.push_back(handle);
    return handle;
  }

  std::string makeTempFile() {
    std::string pattern = "/tmp/linux-device-io-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    tempFile_ = pattern;
    return tempFile_;
  }

  LinuxDeviceIo io_{LinuxPaths{}};
  std::vector<NativeHandle> opened_;
  std::string tempFile_;
};

TEST_F(LinuxDeviceIoTest, MissingPathIsNotFound) {
  for (const char* path : {"/dev/sg4093", "\\\\.\\PHYSICALDRIVE4093", "\\\\.\\CDROM4093",
                           "\\\\.\\PHYSICALDRIVEX", "/no/such/file"}) {
    NativeHandle handle = 1234;
    EXPECT_EQ(io_.open(path, &handle), kErrorFileNotFound) << path;
    EXPECT_EQ(handle, kInvalidHandle) << path;
  }
}

// A folder, or a path through a file, is no device; the codes say which.
TEST_F(LinuxDeviceIoTest, FolderOrPathThroughAFileIsRefused) {
  const std::string file = makeTempFile();
  const struct {
    std::string path;
    int32_t code;
  } cases[] = {{"/tmp", kErrorAccessDenied}, {file + "/sg0", kErrorPathNotFound}};
  for (const auto& c : cases) {
    NativeHandle handle = 1234;
    EXPECT_EQ(io_.open(c.path, &handle), c.code) << c.path;
    EXPECT_EQ(handle, kInvalidHandle) << c.path;
  }
}

// Not a SCSI device: it opens, but nothing can be sent to it.
TEST_F(LinuxDeviceIoTest, NonScsiDeviceRefusesRequests) {
  for (const std::string& path : {std::string("/dev/null"), makeTempFile()}) {
    const NativeHandle handle = openOk(path);
    auto buffered = bufferedRequest(36);
    buffered.spt.scsiStatus = 0x55;
    EXPECT_EQ(io_.sendBuffered(handle, buffered), kErrorInvalidFunction) << path;
    EXPECT_EQ(buffered.spt.scsiStatus, 0) << path;

    std::vector<uint8_t> data(8192);
    ScsiPassThroughDirect direct;
    direct.spt = bufferedRequest(static_cast<uint32_t>(data.size())).spt;
    direct.dataBuffer = data.data();
    EXPECT_EQ(io_.sendDirect(handle, direct), kErrorInvalidFunction) << path;

    AdapterProperties adapter;
    EXPECT_EQ(io_.queryAdapter(handle, &adapter), kErrorInvalidFunction) << path;
    DeviceNumber number;
    EXPECT_EQ(io_.deviceNumber(handle, &number), kErrorInvalidFunction) << path;
  }
}

TEST_F(LinuxDeviceIoTest, MalformedRequestIsNotSent) {
  const NativeHandle handle = openOk("/dev/null");
  struct Case {
    const char* what;
    void (*spoil)(ScsiPassThrough&);
  };
  const Case cases[] = {
      {"no CDB", [](ScsiPassThrough& spt) { spt.cdbLength = 0; }},
      {"CDB too long", [](ScsiPassThrough& spt) { spt.cdbLength = kMaxCdbLength + 1; }},
      {"unknown direction", [](ScsiPassThrough& spt) { spt.dataIn = 3; }},
      {"too long for the buffered form",
       [](ScsiPassThrough& spt) { spt.dataTransferLength = kBufferedDataMax + 1; }},
  };
  for (const Case& c : cases) {
    auto request = bufferedRequest(16);
    c.spoil(request.spt);
    EXPECT_EQ(io_.sendBuffered(handle, request), kErrorInvalidParameter) << c.what;
  }
  ScsiPassThroughDirect direct;
  direct.spt = bufferedRequest(4096).spt;  // data but no buffer
  EXPECT_EQ(io_.sendDirect(handle, direct), kErrorInvalidParameter);
}

TEST_F(LinuxDeviceIoTest, ClosedOrUnknownHandleIsInvalid) {
  NativeHandle handle = kInvalidHandle;
  ASSERT_EQ(io_.open("/dev/null", &handle), kErrorSuccess);
  ASSERT_EQ(io_.close(handle), kErrorSuccess);
  // A new open must not bring the closed handle back to life.
  const NativeHandle other = openOk("/dev/null");
  EXPECT_NE(other, handle);

  for (const NativeHandle stale : {handle, kInvalidHandle, NativeHandle{0}, NativeHandle{999999}}) {
    auto request = bufferedRequest();
    ScsiPassThroughDirect direct;
    direct.spt = request.spt;
    AdapterProperties adapter;
    DeviceNumber number;
    EXPECT_EQ(io_.close(stale), kErrorInvalidHandle) << stale;
    EXPECT_EQ(io_.sendBuffered(stale, request), kErrorInvalidHandle) << stale;
    EXPECT_EQ(io_.sendDirect(stale, direct), kErrorInvalidHandle) << stale;
    EXPECT_EQ(io_.queryAdapter(stale, &adapter), kErrorInvalidHandle) << stale;
    EXPECT_EQ(io_.deviceNumber(stale, &number), kErrorInvalidHandle) << stale;
  }
}

// The device goes away under an open handle: requests fail with a code of
// ours and the handle can still be closed.
TEST_F(LinuxDeviceIoTest, VanishedDevice) {
  NativeHandle handle = kInvalidHandle;
  ASSERT_EQ(io_.open("/dev/null", &handle), kErrorSuccess);
  io_.closeDescriptorForTest(handle);
  auto request = bufferedRequest(4);
  EXPECT_EQ(io_.sendBuffered(handle, request), kErrorInvalidHandle);
  EXPECT_EQ(io_.close(handle), kErrorSuccess);
  EXPECT_EQ(io_.close(handle), kErrorInvalidHandle);
}

}  // namespace
}  // namespace platform::linuxbackend
