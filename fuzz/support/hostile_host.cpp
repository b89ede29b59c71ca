/*
 * Puts a scripted layer between the library and a simulated bench's device I/O. A pass-through
 * request, buffered or direct, ends in answer(), which takes its outcome off the front of the
 * input, or, after record(), in keep(), which lets the simulated bridge reply and appends that
 * outcome to a string. The two share one byte format, so a change to a control value or a payload
 * length in one must be made in the other. One host serves the whole process, so answerWith() has
 * to come before each input's requests.
 */
#include "hostile_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/win_error.h"

namespace {

// Driver errors a request can end with instead of reaching the device.
constexpr int32_t kDriverErrors[] = {platform::kErrorGenFailure, platform::kErrorIoDevice,
                                     platform::kErrorDeviceNotConnected, platform::kErrorSemTimeout,
                                     platform::kErrorTimeout, platform::kErrorInvalidFunction};
constexpr uint8_t kCheckCondition = 0x02;
// No sequence of the library's sends more; past it the library loops.
constexpr size_t kMaxRequests = 100000;

}  // namespace

class HostileHost::Io : public platform::DeviceIo {
 public:
  explicit Io(platform::DeviceIo& inner) : inner_(inner) {}

  int32_t open(const std::string& path, platform::NativeHandle* handle) override {
    return inner_.open(path, handle);
  }
  int32_t close(platform::NativeHandle handle) override { return inner_.close(handle); }
  int32_t queryAdapter(platform::NativeHandle handle, platform::AdapterProperties* out) override {
    return inner_.queryAdapter(handle, out);
  }
  int32_t sendBuffered(platform::NativeHandle handle, platform::ScsiPassThroughBuffered& request) override {
    // The inner call completes before keep() starts, and keep() takes the request by reference, so
    // it sees the status, sense and data just filled in.
    if (recording_) return keep(request.spt, request.data, inner_.sendBuffered(handle, request));
    return answer(request.spt, request.data);
  }
  int32_t sendDirect(platform::NativeHandle handle, platform::ScsiPassThroughDirect& request) override {
    if (recording_)
      return keep(request.spt, static_cast<uint8_t*>(request.dataBuffer), inner_.sendDirect(handle, request));
    return answer(request.spt, static_cast<uint8_t*>(request.dataBuffer));
  }
  int32_t deviceNumber(platform::NativeHandle handle, platform::DeviceNumber* out) override {
    return inner_.deviceNumber(handle, out);
  }

  // The bytes are not copied: the buffer must outlive the requests that read it. Recording, once
  // on, stays on.
  void reset(const uint8_t* data, size_t size) {
    data_ = data;
    left_ = size;
    requests_ = 0;
  }
  size_t requests() const { return requests_; }
  void record() {
    recording_ = true;
    recorded_.clear();
  }
  const std::string& recorded() const { return recorded_; }

 private:
  uint8_t next() {
    if (left_ == 0) return 0;
    --left_;
    return *data_++;
  }

  // One control byte: 0-5 a driver error, bit 3 set a CHECK CONDITION with
  // 18 sense bytes from the input, else GOOD. Data-in bytes follow; a
  // shorter input leaves the rest of the buffer zero.
  int32_t answer(platform::ScsiPassThrough& spt, uint8_t* data) {
    // Counted before the check for used-up input, so endless retries on a vanished bridge also end
    // in an abort instead of a hang.
    if (++requests_ > kMaxRequests) std::abort();
    if (left_ == 0) return platform::kErrorDeviceNotConnected;
    const uint8_t control = next();
    // Control 2 returns kErrorDeviceNotConnected and leaves status, sense and data as they were.
    // The bound must match the table's length.
    if (control < 6) return kDriverErrors[control];
    spt.scsiStatus = 0;
    std::memset(spt.sense, 0, sizeof spt.sense);
    if (control & 0x08) {
      spt.scsiStatus = kCheckCondition;
      for (int i = 0; i < 18; ++i) spt.sense[i] = next();
      return 0;
    }
    if (spt.dataIn == platform::kDataIn && data && spt.dataTransferLength > 0) {
      // With 512 bytes asked for and 100 left, 100 are copied and 412 zeroed; the next request
      // then finds no input.
      const size_t take = std::min<size_t>(spt.dataTransferLength, left_);
      std::memcpy(data, data_, take);
      std::memset(data + take, 0, spt.dataTransferLength - take);
      data_ += take;
      left_ -= take;
    }
    return 0;
  }

  // The outcome of a request the simulated bridge answered, in the form
  // answer() reads.
  int32_t keep(const platform::ScsiPassThrough& spt, const uint8_t* data, int32_t result) {
    if (result != 0) {
      uint8_t control = 0;
      // An error that is not in the table leaves control at 0 and so replays as kErrorGenFailure.
      for (uint8_t i = 0; i < 6; ++i)
        if (kDriverErrors[i] == result) control = i;
      recorded_ += static_cast<char>(control);
    } else if (spt.scsiStatus != 0) {
      // 0x18 is above the error codes and has bit 3 set; 0x10 below lacks that bit and so reads as
      // GOOD.
      recorded_ += static_cast<char>(0x18);
      recorded_.append(reinterpret_cast<const char*>(spt.sense), 18);
    } else {
      recorded_ += static_cast<char>(0x10);
      // The full transfer length is kept because answer() consumes that many; fewer would make it
      // take later control bytes for data.
      if (spt.dataIn == platform::kDataIn && data)
        recorded_.append(reinterpret_cast<const char*>(data), spt.dataTransferLength);
    }
    return result;
  }

  platform::DeviceIo& inner_;
  bool recording_ = false;
  std::string recorded_;
  const uint8_t* data_ = nullptr;
  size_t left_ = 0;
  size_t requests_ = 0;
};

HostileHost::HostileHost() {
  std::string error;
  sim_ = platform::createSimHost({}, &error);
  if (!sim_) std::abort();
  // Io keeps a reference obtained from sim_, which is declared before io_ and therefore destroyed
  // after it.
  io_ = std::make_unique<Io>(sim_->deviceIo());
}

// Defined here because the header only declares Io, and unique_ptr needs the complete type to
// delete it.
HostileHost::~HostileHost() = default;
platform::DeviceIo& HostileHost::deviceIo() { return *io_; }
void HostileHost::answerWith(const uint8_t* data, size_t size) { io_->reset(data, size); }
void HostileHost::record() { io_->record(); }
const std::string& HostileHost::recorded() const { return io_->recorded(); }
size_t HostileHost::requests() const { return io_->requests(); }

HostileHost& installHostileHost() {
  static HostileHost* host = nullptr;
  if (!host) host = static_cast<HostileHost*>(&platform::installHost(std::make_unique<HostileHost>()));
  return *host;
}
