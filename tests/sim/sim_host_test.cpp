// The simulated OS backend: handles, pass-through requests and the state
// folder, reached through the same interface as the real host.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/win_error.h"
#include "sim_bench_fixture.h"
#include "sim_options.h"
#include "temp_dir.h"
#include "vendor_request.h"

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// Requests go in through the host's device interface, as a program would send them, while bench()
// gives direct access to the bridge behind it for setting up data, adding faults and reading the
// trace.
class SimHostIo : public SimBenchTest {
 protected:
  platform::DeviceIo& io() { return platform::host().deviceIo(); }
  // The index counts from 0 while the drive numbers count from 1, so index 2 opens PHYSICALDRIVE3.
  platform::NativeHandle openBridge(size_t index) {
    platform::NativeHandle handle = platform::kInvalidHandle;
    EXPECT_EQ(io().open(bench().devicePath(index), &handle), platform::kErrorSuccess);
    return handle;
  }
  // The length given here must match the one built into the CDB. The data pointer of a direct
  // request is not touched; the caller sets it.
  static void setCdb(platform::ScsiPassThrough& spt, const Cdb& cdb, uint8_t dataIn, uint32_t length) {
    spt.cdbLength = uint8_t(cdb.size());
    std::memcpy(spt.cdb, cdb.data(), cdb.size());
    spt.dataIn = dataIn;
    spt.dataTransferLength = length;
  }
};

TEST_F(SimHostIo, PresentListsEveryBridgeAsUsbDisk) {
  const auto disks = platform::host().storage().present();
  // Has to be an ASSERT: the loop below indexes from this size.
  ASSERT_EQ(disks.size(), 4u);
  for (size_t i = 0; i < disks.size(); ++i) {
    EXPECT_EQ(disks[i].path, "\\\\.\\PHYSICALDRIVE" + std::to_string(i + 1));
    // Device type 7 is FILE_DEVICE_DISK on Windows.
    EXPECT_EQ(disks[i].deviceType, 7u);
    EXPECT_EQ(disks[i].deviceNumber, i + 1);
    EXPECT_TRUE(disks[i].usb);
  }
}

TEST_F(SimHostIo, HandlesOpenCloseAndGoStale) {
  platform::NativeHandle handle = platform::kInvalidHandle;
  EXPECT_EQ(io().open("\\\\.\\PHYSICALDRIVE9", &handle), platform::kErrorFileNotFound);

  handle = openBridge(2);
  platform::DeviceNumber number;
  ASSERT_EQ(io().deviceNumber(handle, &number), platform::kErrorSuccess);
  EXPECT_EQ(number.deviceNumber, 3u);
  EXPECT_EQ(number.deviceType, 7u);
  platform::AdapterProperties adapter;
  EXPECT_EQ(io().queryAdapter(handle, &adapter), platform::kErrorSuccess);

  EXPECT_EQ(io().close(handle), platform::kErrorSuccess);
  // Closing a handle twice is reported as an error and not ignored, and the calls below must
  // refuse the stale handle in the same way.
  EXPECT_EQ(io().close(handle), platform::kErrorInvalidHandle);
  platform::ScsiPassThroughBuffered request;
  EXPECT_EQ(io().sendBuffered(handle, request), platform::kErrorInvalidHandle);
  EXPECT_EQ(io().queryAdapter(handle, &adapter), platform::kErrorInvalidHandle);
  EXPECT_EQ(io().deviceNumber(handle, &number), platform::kErrorInvalidHandle);
}

TEST_F(SimHostIo, BufferedRequestCarriesAtMost4096Bytes) {
  const auto handle = openBridge(0);
  platform::ScsiPassThroughBuffered request;
  setCdb(request.spt, vendorCdb(protocol::kOpRead, protocol::cmd::kMemRead, protocol::kParamWindow, 4097),
         platform::kDataIn, 4097);
  EXPECT_EQ(io().sendBuffered(handle, request), platform::kErrorInvalidParameter);
  // The empty trace shows that the host refused the request itself and the bridge never saw a
  // command.
  EXPECT_TRUE(bench().bridge(0).trace().empty());

  // One byte less is the largest size that passes; the request object is simply filled again.
  setCdb(request.spt, vendorCdb(protocol::kOpRead, protocol::cmd::kMemRead, protocol::kParamWindow, 4096),
         platform::kDataIn, 4096);
  EXPECT_EQ(io().sendBuffered(handle, request), platform::kErrorSuccess);
  EXPECT_EQ(request.spt.scsiStatus, sim::kStatusGood);
}

TEST_F(SimHostIo, RejectedCommandReturnsStatusAndSenseInTheRequest) {
  const auto handle = openBridge(1);
  platform::ScsiPassThroughBuffered request;
  setCdb(request.spt, vendorCdb(protocol::kOpRead, 0x77, 0, 4), platform::kDataIn, 4);
  // There are two levels of result: the call succeeds because the request was delivered, and the
  // bridge's refusal is found in the SCSI status and sense data.
  ASSERT_EQ(io().sendBuffered(handle, request), platform::kErrorSuccess);
  EXPECT_EQ(request.spt.scsiStatus, sim::kStatusCheckCondition);
  EXPECT_EQ(request.spt.sense[2], sim::kSenseIllegalRequest);
}

TEST_F(SimHostIo, DirectRequestsReachFlashAndDriverErrorsPassThrough) {
  const auto handle = openBridge(0);
  std::vector<uint8_t> page = pattern(4096, 4);
  const uint32_t address = protocol::kFlashWindow + 0x10000;
  // The page is written directly on the bridge, which needs its writes unlocked first; the read
  // through the handle is what is being tested.
  ASSERT_EQ(unlockWrites(bench().bridge(0)).status, sim::kStatusGood);
  ASSERT_EQ(writeMemory(bench().bridge(0), address, page).status, sim::kStatusGood);

  std::vector<uint8_t> back(4096);
  platform::ScsiPassThroughDirect request;
  setCdb(request.spt, vendorCdb(protocol::kOpRead, protocol::cmd::kMemRead, address, 4096),
         platform::kDataIn, 4096);
  request.dataBuffer = back.data();
  ASSERT_EQ(io().sendDirect(handle, request), platform::kErrorSuccess);
  EXPECT_EQ(back, page);

  sim::FaultSpec fault;
  fault.code = platform::kErrorIoDevice;
  bench().bridge(0).addFault(fault);
  // The same request worked a moment ago, so the error comes from the fault. It is returned by the
  // call itself, unlike a refusal by the bridge, which arrives as sense data.
  EXPECT_EQ(io().sendDirect(handle, request), platform::kErrorIoDevice);
}

TEST_F(SimHostIo, HandlesWorkFromSeveralThreads) {
  constexpr int kCommands = 200;
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      // Threads 0 and 2 share bridge 0, threads 1 and 3 share bridge 1, and each thread opens a
      // handle of its own.
      const auto handle = openBridge(t % 2);  // two threads per bridge
      for (int i = 0; i < kCommands; ++i) {
        platform::ScsiPassThroughBuffered request;
        setCdb(request.spt, vendorCdb(protocol::kOpRead, protocol::cmd::kFlashId, 0, 4), platform::kDataIn, 4);
        EXPECT_EQ(io().sendBuffered(handle, request), platform::kErrorSuccess);
      }
      EXPECT_EQ(io().close(handle), platform::kErrorSuccess);
    });
  }
  // The traces may be read once the threads have ended, not before.
  for (auto& thread : threads) thread.join();
  // Two threads of 200 commands make 400 entries per bridge; one lost through a race would show in
  // the count.
  EXPECT_EQ(bench().bridge(0).trace().size(), size_t(2 * kCommands));
  EXPECT_EQ(bench().bridge(1).trace().size(), size_t(2 * kCommands));
}

TEST(SimHostAlignment, DirectBufferMustHonourTheAlignmentMask) {
  platform::SimHostOptions options;
  options.bridges.resize(1);
  // The mask names the address bits that must be zero, so 3 demands a multiple of 4. It has to be
  // set before the host is created, which is why this test builds its own.
  options.bridges[0].alignmentMask = 3;
  std::string error;
  auto host = platform::createSimHost(options, &error);
  ASSERT_TRUE(host) << error;
  platform::NativeHandle handle = platform::kInvalidHandle;
  ASSERT_EQ(host->deviceIo().open(host->devicePath(0), &handle), platform::kErrorSuccess);

  // The alignment of 8 fixes the low bits of the addresses used: buffer + 2 breaks the mask,
  // buffer + 4 meets it and still leaves room for the 4 bytes read.
  alignas(8) uint8_t buffer[8];
  platform::ScsiPassThroughDirect request;
  const Cdb cdb = vendorCdb(protocol::kOpRead, protocol::cmd::kFlashId, 0, 4);
  request.spt.cdbLength = uint8_t(cdb.size());
  std::memcpy(request.spt.cdb, cdb.data(), cdb.size());
  request.spt.dataIn = platform::kDataIn;
  request.spt.dataTransferLength = 4;
  request.dataBuffer = buffer + 2;
  EXPECT_EQ(host->deviceIo().sendDirect(handle, request), platform::kErrorInvalidParameter);
  request.dataBuffer = buffer + 4;
  EXPECT_EQ(host->deviceIo().sendDirect(handle, request), platform::kErrorSuccess);
}

class SimHostState : public ::testing::Test {
 protected:
  // The state folder is a path inside the temporary folder and is not created here; tests that
  // need files in it beforehand make the directories themselves.
  void SetUp() override { dir_ = temp_.file("state"); }
  TempDir temp_;
  std::string dir_;
};

TEST_F(SimHostState, StateSurvivesTheHost) {
  std::string error;
  {
    // The block ends the first host before the second is created. The byte is changed behind the
    // device interface and nothing calls saveState, so it has to be written by the time the host
    // is gone. The folder is also free again then, as two hosts cannot hold it at once.
    auto host = platform::createSimHost(stateDirOptions(dir_), &error);
    ASSERT_TRUE(host) << error;
    host->bridge(3).paramWindow()[0] = 0x42;
  }
  // Index 3 is saved under bridge4: folder names count from 1.
  EXPECT_TRUE(fs::exists(fs::path(dir_) / "bridge4" / "param.bin"));
  auto host = platform::createSimHost(stateDirOptions(dir_), &error);
  ASSERT_TRUE(host) << error;
  EXPECT_EQ(host->bridge(3).paramWindow()[0], 0x42);
  EXPECT_NE(host->bridge(0).paramWindow()[0], 0x42);  // the other bridges keep their own
  host->bridge(0).paramWindow()[0] = 0x43;
  EXPECT_EQ(host->saveState(), platform::kErrorSuccess);
}

TEST_F(SimHostState, BadStateFileFailsCreationAndIsKept) {
  const fs::path bad = fs::path(dir_) / "bridge2" / "flash.bin";
  fs::create_directories(bad.parent_path());
  // Five bytes are not a valid flash image, and the same five must still be there after the
  // refusal.
  std::ofstream(bad, std::ios::binary) << "short";
  std::string error;
  EXPECT_FALSE(platform::createSimHost(stateDirOptions(dir_), &error));
  EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
  EXPECT_EQ(fs::file_size(bad), 5u);
  // A host that could not be created must not leave state for the other bridges behind either.
  EXPECT_FALSE(fs::exists(fs::path(dir_) / "bridge1" / "flash.bin"));
}

TEST_F(SimHostState, SaveFailureNamesTheFolder) {
  std::string error;
  auto host = platform::createSimHost(stateDirOptions(dir_), &error);
  ASSERT_TRUE(host) << error;
  // A plain file where a bridge's folder belongs.
  std::ofstream(fs::path(dir_) / "bridge2") << "in the way";
  // One bridge that cannot be saved makes the whole call fail, yet the loop goes on, as the file
  // of bridge1 below shows.
  EXPECT_EQ(host->saveState(), platform::kErrorAccessDenied);
  EXPECT_NE(host->stateError().find("bridge2"), std::string::npos) << host->stateError();
  EXPECT_TRUE(fs::exists(fs::path(dir_) / "bridge1" / "flash.bin"));  // the others are saved
  fs::remove(fs::path(dir_) / "bridge2");
  EXPECT_EQ(host->saveState(), platform::kErrorSuccess);
  // A save that succeeds clears the error text of the failed one before it.
  EXPECT_EQ(host->stateError(), "");
}

// One host at a time: another waits a bounded time, then is refused with
// a line naming the folder.
TEST_F(SimHostState, SecondHostOnTheFolderWaitsThenIsRefused) {
  std::string error;
  auto first = platform::createSimHost(stateDirOptions(dir_), &error);
  ASSERT_TRUE(first) << error;
  platform::SimHostOptions options = stateDirOptions(dir_);
  // Keeps the test short; 200 ms is the "0.2 s" looked for in the message below.
  options.stateLockWaitMs = 200;
  EXPECT_FALSE(platform::createSimHost(options, &error));
  // A result of 0 from rfind with start position 0 means that the text begins with this string.
  EXPECT_EQ(error.rfind(dir_ + ": the state folder is in use by another process", 0), 0u) << error;
  EXPECT_NE(error.find("waited 0.2 s"), std::string::npos) << error;
  // Ending the first host releases the folder, and the same options then succeed.
  first.reset();
  EXPECT_TRUE(platform::createSimHost(options, &error)) << error;
}

// What the bridge did is on disk before the host ends, so a host that is
// killed loses nothing; no temporary files are left behind, and a stale
// one in the way does not matter.
TEST_F(SimHostState, EveryChangeIsOnDiskAsItHappens) {
  // A folder under the temporary file's name is harder to get past than a leftover file, since it
  // cannot be opened for writing.
  fs::create_directories(fs::path(dir_) / "bridge1" / "registers.txt.tmp");
  std::string error;
  auto host = platform::createSimHost(stateDirOptions(dir_), &error);
  ASSERT_TRUE(host) << error;
  platform::NativeHandle handle = platform::kInvalidHandle;
  ASSERT_EQ(host->deviceIo().open(host->devicePath(0), &handle), platform::kErrorSuccess);
  // The data is copied into the request's own buffer, so it may be at most 4096 bytes, the limit
  // for buffered requests.
  const auto send = [&](uint8_t code, uint32_t param, std::vector<uint8_t> data) {
    platform::ScsiPassThroughBuffered request;
    const Cdb cdb = vendorCdb(protocol::kOpWrite, code, param, uint32_t(data.size()));
    request.spt.cdbLength = uint8_t(cdb.size());
    std::memcpy(request.spt.cdb, cdb.data(), cdb.size());
    request.spt.dataIn = platform::kDataOut;
    request.spt.dataTransferLength = uint32_t(data.size());
    std::memcpy(request.data, data.data(), data.size());
    EXPECT_EQ(host->deviceIo().sendBuffered(handle, request), platform::kErrorSuccess);
    EXPECT_EQ(request.spt.scsiStatus, sim::kStatusGood);
  };
  ASSERT_EQ(unlockWrites(host->bridge(0)).status, sim::kStatusGood);
  const std::vector<uint8_t> page = pattern(4096, 8);
  // A flash write takes two commands in this order: the first sets the address, the second brings
  // the page.
  send(protocol::cmd::kMemWriteAddr, protocol::kFlashWindow + 0x3000, le32(protocol::kFlashWindow + 0x3000));
  send(protocol::cmd::kMemWriteData, 0, page);
  send(protocol::cmd::kRegWrite, host->bridge(0).miscRegBase() + protocol::reg::kTrackId, le32(0xC0FFEE));

  // The host is still running and saveState was not called, so what is read from here on was
  // written by the commands themselves.
  const fs::path folder = fs::path(dir_) / "bridge1";
  std::ifstream flash(folder / "flash.bin", std::ios::binary);
  std::vector<char> onDisk(4096);
  // The image starts at the beginning of the flash window, so the offset in the file is the
  // address less the window's base.
  flash.seekg(0x3000);
  ASSERT_TRUE(flash.read(onDisk.data(), 4096));
  EXPECT_EQ(std::vector<uint8_t>(onDisk.begin(), onDisk.end()), page);
  std::ifstream registers(folder / "registers.txt");
  const std::string text((std::istreambuf_iterator<char>(registers)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("0x00C0FFEE"), std::string::npos) << text;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // The folder planted at the start is allowed to remain; another name with .tmp in it would be
    // a leftover of the host.
    if (entry.path().filename() != "registers.txt.tmp") {
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
  }
}

// A bridge plugged in again is powered up: what it runs then is on disk at
// once. The volume folders share the state folder without disturbing it.
TEST_F(SimHostState, ReturnToTheBenchIsOnDiskAtOnce) {
  sim::BridgeConfig config;
  config.restart.comesBackAs = "golden";
  platform::SimHostOptions options = stateDirOptions(dir_);
  options.bridges = {config};
  std::string error;
  auto host = platform::createSimHost(options, &error);
  ASSERT_TRUE(host) << error;
  EXPECT_TRUE(fs::is_directory(host->volumeFolder(0)));
  // The volume folder lies two levels below the state folder.
  EXPECT_EQ(fs::path(host->volumeFolder(0)).parent_path().parent_path(), fs::path(dir_));
  // Opens the file anew on each call, so the answer is what is on disk at that moment.
  const auto running = [&] {
    std::ifstream in(fs::path(dir_) / "bridge1" / "firmware.txt");
    std::string word;
    in >> word;
    return word;
  };
  ASSERT_EQ(host->saveState(), platform::kErrorSuccess);
  // Without this check the last one could pass on a bridge that had been running the golden
  // firmware from the start.
  ASSERT_NE(running(), "golden");
  host->unplug(0);
  // No save follows, so the new word has to be written while the bridge is being plugged in.
  host->plugIn(0);
  EXPECT_EQ(running(), "golden");
}

}  // namespace
