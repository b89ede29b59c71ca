/*
 * Slips a recording layer between the code under test and a simulated bench, and offers a fixture
 * built on it. RecordingHost hands out its own Io for device access and takes its other services
 * from the wrapped SimHost; Io forwards each call to the bench and logs adapter queries and
 * pass-through requests. A test calls useBench() first, since the fixture's accessors dereference
 * pointers set there.
 */
#include "recording_host.h"

#include "sim/bridge.h"

class RecordingHost::Io : public platform::DeviceIo {
 public:
  explicit Io(platform::DeviceIo& inner) : inner_(inner) {}

  int32_t open(const std::string& path, platform::NativeHandle* handle) override {
    return inner_.open(path, handle);
  }
  int32_t close(platform::NativeHandle handle) override { return inner_.close(handle); }
  int32_t queryAdapter(platform::NativeHandle handle, platform::AdapterProperties* out) override {
    ++adapterQueries;
    return inner_.queryAdapter(handle, out);
  }
  int32_t sendBuffered(platform::NativeHandle handle, platform::ScsiPassThroughBuffered& request) override {
    // Logged after the inner call, so the entry has the real result and failed requests are logged
    // too.
    const int32_t result = inner_.sendBuffered(handle, request);
    record(request.spt, platform::PassThroughForm::Buffered, 0, result);
    return result;
  }
  int32_t sendDirect(platform::NativeHandle handle, platform::ScsiPassThroughDirect& request) override {
    const int32_t result = inner_.sendDirect(handle, request);
    record(request.spt, platform::PassThroughForm::Direct,
           reinterpret_cast<uintptr_t>(request.dataBuffer), result);
    return result;
  }
  int32_t deviceNumber(platform::NativeHandle handle, platform::DeviceNumber* out) override {
    return inner_.deviceNumber(handle, out);
  }

  int adapterQueries = 0;
  std::vector<RecordedRequest> requests;

 private:
  void record(const platform::ScsiPassThrough& spt, platform::PassThroughForm form,
              uintptr_t address, int32_t result) {
    // The CDB is copied, cut to cdbLength, so the entry outlives the caller's request; the data
    // buffer is kept as an address, not as bytes.
    requests.push_back({std::vector<uint8_t>(spt.cdb, spt.cdb + spt.cdbLength), form, spt.dataIn,
                        spt.dataTransferLength, address, result});
  }

  platform::DeviceIo& inner_;
};

// io_ refers into sim_, which is declared first and so is built before it and destroyed after it.
RecordingHost::RecordingHost(std::unique_ptr<platform::SimHost> sim)
    : sim_(std::move(sim)), io_(std::make_unique<Io>(sim_->deviceIo())) {}
RecordingHost::~RecordingHost() = default;
platform::DeviceIo& RecordingHost::deviceIo() { return *io_; }
platform::StorageInterfaces& RecordingHost::storage() { return sim_->storage(); }
platform::UsbTree& RecordingHost::usbTree() { return sim_->usbTree(); }
platform::DeviceNotifications& RecordingHost::notifications() { return sim_->notifications(); }
platform::RandomSource& RecordingHost::random() { return sim_->random(); }
int RecordingHost::adapterQueries() const { return io_->adapterQueries; }
const std::vector<RecordedRequest>& RecordingHost::requests() const { return io_->requests; }
void RecordingHost::clear() {
  io_->adapterQueries = 0;
  io_->requests.clear();
}

void SimBridgeTest::useBench(const std::vector<sim::BridgeConfig>& bridges, size_t open) {
  platform::SimHostOptions options;
  options.bridges = bridges;
  std::string error;
  auto sim = platform::createSimHost(options, &error);
  ASSERT_TRUE(sim) << error;
  // Read before sim is moved into the host, which leaves it null.
  const std::string path = sim->devicePath(open);
  host_ = static_cast<RecordingHost*>(
      &platform::installHost(std::make_unique<RecordingHost>(std::move(sim))));
  device_ = std::make_unique<dHandle>();
  ASSERT_EQ(device_->open(path.c_str()), 0);
}

void SimBridgeTest::TearDown() {
  // The handle is closed while the host it was opened on is still installed.
  if (device_ && !device_->is_invalid()) device_->close();
  device_.reset();
  platform::uninstallHost();
  host_ = nullptr;
}

size_t SimBridgeTest::countRequests(uint8_t opcode, int command) const {
  size_t n = 0;
  // A negative command matches any request with the opcode; otherwise a CDB too short to have a
  // byte 4 does not count.
  for (const RecordedRequest& r : host_->requests())
    n += r.cdb.at(0) == opcode && (command < 0 || (r.cdb.size() > 4 && r.cdb[4] == command));
  return n;
}
