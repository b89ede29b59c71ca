#include "ffs_gadget.h"

#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "ffs_descriptors.h"
#include "protocol/le.h"

namespace gadget {
namespace {

constexpr uint8_t kRequestGetMaxLun = 0xFE;
constexpr uint8_t kRequestMassStorageReset = 0xFF;
constexpr uint32_t kPacket = 512;

std::atomic<bool> gStopping{false};
// Set by the control thread, taken by the bulk thread. A global, not a
// member: the wake-up thread that repeats the signal may outlive the gadget.
std::atomic<bool> gResetPending{false};
pthread_t gBulkThread;
std::atomic<bool> gBulkThreadRunning{false};
pthread_t gControlThread;
std::atomic<bool> gControlThreadRunning{false};

// Only there to interrupt a blocking endpoint transfer (no SA_RESTART).
void onWake(int) {}

uint32_t roundUpToPacket(uint32_t n) { return n == 0 ? kPacket : (n + kPacket - 1) / kPacket * kPacket; }

bool writeAll(int fd, const std::vector<uint8_t>& bytes, std::string* error, const char* what) {
  const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  if (n != ssize_t(bytes.size())) {
    *error = std::string("writing the ") + what + " to ep0: " + std::strerror(errno);
    return false;
  }
  return true;
}

void wakeBulkThread() {
  if (gBulkThreadRunning) pthread_kill(gBulkThread, SIGUSR1);
}

}  // namespace

FfsGadget::FfsGadget(const FfsGadgetOptions& options, sim::Bridge& bridge, LogicalUnits& units,
                     UdcBinding& udc)
    : options_(options), bridge_(bridge), units_(units), udc_(udc), transport_(units) {}

FfsGadget::~FfsGadget() {
  for (int fd : {in_, out_, ep0_}) {
    if (fd >= 0) ::close(fd);
  }
}

// Async-signal-safe: wakes both threads out of their blocking reads.
void FfsGadget::stop() {
  gStopping = true;
  wakeBulkThread();
  if (gControlThreadRunning && !pthread_equal(pthread_self(), gControlThread)) {
    pthread_kill(gControlThread, SIGUSR1);
  }
}

void FfsGadget::log(const std::string& text) const {
  std::fprintf(stderr, "batchline-gadget %s: %s\n", options_.name.c_str(), text.c_str());
  std::fflush(stderr);
}

bool FfsGadget::openEndpoints(std::string* error) {
  const std::string ep0 = options_.ffsDir + "/ep0";
  ep0_ = ::open(ep0.c_str(), O_RDWR | O_CLOEXEC);
  if (ep0_ < 0) {
    *error = ep0 + ": " + std::strerror(errno);
    return false;
  }
  if (!writeAll(ep0_, functionFsDescriptors(), error, "descriptors")) return false;
  if (!writeAll(ep0_, functionFsStrings(options_.name), error, "strings")) return false;
  for (auto [fd, file] : {std::pair<int*, const char*>{&in_, "/ep1"}, {&out_, "/ep2"}}) {
    const std::string path = options_.ffsDir + file;
    *fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (*fd < 0) {
      *error = path + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

int FfsGadget::run() {
  struct sigaction wake {};
  wake.sa_handler = onWake;
  sigemptyset(&wake.sa_mask);
  sigaction(SIGUSR1, &wake, nullptr);

  gControlThread = pthread_self();
  gControlThreadRunning = true;
  std::string error;
  if (!openEndpoints(&error)) {
    log(error);
    return 1;
  }
  std::thread bulk([this] {
    gBulkThread = pthread_self();
    gBulkThreadRunning = true;
    bulkLoop();
  });
  if (!udc_.bind(&error)) {
    log("cannot connect: " + error);
    stop();
    bulk.join();
    return 1;
  }
  log("connected, " + std::to_string(units_.maxLun() + 1) + " logical unit(s)");
  controlLoop();
  stop();
  bulk.join();
  if (!udc_.unbind(&error)) log("cannot disconnect: " + error);
  log("stopped after " + std::to_string(transport_.commandsCompleted()) + " commands");
  return 0;
}

// ep0 events: enable/disable and reset requests restart the transport.
void FfsGadget::controlLoop() {
  usb_functionfs_event events[4];
  while (!gStopping) {
    const ssize_t n = ::read(ep0_, events, sizeof events);
    if (n < 0) {
      if (errno == EINTR) continue;
      log(std::string("ep0: ") + std::strerror(errno));
      return;
    }
    for (size_t i = 0; i < size_t(n) / sizeof events[0]; ++i) {
      const usb_functionfs_event& e = events[i];
      switch (e.type) {
        case FUNCTIONFS_ENABLE:
          requestReset("enabled");
          break;
        case FUNCTIONFS_DISABLE:
          requestReset("disabled");
          break;
        case FUNCTIONFS_SETUP: {
          const usb_ctrlrequest& r = e.u.setup;
          const bool in = (r.bRequestType & USB_DIR_IN) != 0;
          const bool classInterface =
              (r.bRequestType & (USB_TYPE_MASK | USB_RECIP_MASK)) == (USB_TYPE_CLASS | USB_RECIP_INTERFACE);
          if (classInterface && in && r.bRequest == kRequestGetMaxLun && le::get16(
                  reinterpret_cast<const uint8_t*>(&r.wLength)) >= 1) {
            const uint8_t maxLun = units_.maxLun();
            if (::write(ep0_, &maxLun, 1) < 0) log(std::string("GET MAX LUN: ") + std::strerror(errno));
          } else if (classInterface && !in && r.bRequest == kRequestMassStorageReset) {
            requestReset("bulk-only mass storage reset");
            if (::read(ep0_, nullptr, 0) < 0) log(std::string("reset: ") + std::strerror(errno));
          } else {
            // Anything else is refused with a stall of the control pipe.
            uint8_t dummy = 0;
            if (in) {
              (void)!::read(ep0_, &dummy, 0);
            } else {
              (void)!::write(ep0_, &dummy, 0);
            }
          }
          break;
        }
        default:
          break;
      }
    }
  }
}

void FfsGadget::requestReset(const char* why) {
  log(std::string("transport reset: ") + why);
  gResetPending = true;
  // Repeat the wake-up until the bulk thread has seen it: the first one
  // may arrive just before it blocks.
  std::thread([] {
    for (int i = 0; i < 100 && gResetPending && !gStopping; ++i) {
      wakeBulkThread();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }).detach();
}

void FfsGadget::bulkLoop() {
  while (!gStopping) {
    if (gResetPending.exchange(false)) transport_.reset();
    if (!bulkStep()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// One step of the transport on the endpoint files. False after an error
// that is neither a reset nor a disconnect (already logged).
bool FfsGadget::bulkStep() {
  const BulkOnlyTransport::Next next = transport_.next();
  std::vector<uint8_t> buffer;
  uint8_t dummy = 0;
  ssize_t n = 0;
  switch (next.step) {
    case BulkOnlyTransport::Step::Receive:
      buffer.resize(roundUpToPacket(next.length));
      n = ::read(out_, buffer.data(), buffer.size());
      if (n >= 0) {
        transport_.received(buffer.data(), size_t(n));
        return true;
      }
      break;
    case BulkOnlyTransport::Step::Send: {
      const uint64_t before = transport_.commandsCompleted();
      n = ::write(in_, next.data, next.length);
      if (n == ssize_t(next.length)) {
        transport_.done();
        // The restart command takes effect once its status has gone out.
        if (transport_.commandsCompleted() != before && bridge_.takeRestartRequest()) restartBridge();
        return true;
      }
      break;
    }
    case BulkOnlyTransport::Step::HaltIn:
    case BulkOnlyTransport::Step::HaltOut:
    case BulkOnlyTransport::Step::HaltBoth:
      // FunctionFS halts an endpoint when it is used the wrong way round.
      if (next.step != BulkOnlyTransport::Step::HaltOut) n = ::read(in_, &dummy, 1);
      if (next.step != BulkOnlyTransport::Step::HaltIn && (n >= 0 || errno == EBADMSG)) {
        n = ::write(out_, &dummy, 1);
      }
      if (n < 0 && errno == EBADMSG) {
        transport_.done();
        return true;
      }
      break;
  }
  if (n < 0 && (errno == EINTR || errno == ESHUTDOWN || errno == ECONNRESET || errno == ENODEV)) {
    // A reset or disconnect interrupted the transfer; the control thread
    // has asked for a transport reset, or will.
    if (errno != EINTR) transport_.reset();
    return true;
  }
  log("bulk transfer failed: " + std::string(n < 0 ? std::strerror(errno) : "short write"));
  transport_.reset();
  return false;
}

// The host sees the bridge leave the bus, and come back as a new device
// once it has started again.
void FfsGadget::restartBridge() {
  std::string error;
  log("restart: disconnecting");
  if (!udc_.unbind(&error)) log("cannot disconnect: " + error);
  std::this_thread::sleep_for(std::chrono::milliseconds(options_.restartAwayMs));
  bridge_.restart();
  transport_.reset();
  if (!udc_.bind(&error)) {
    log("cannot reconnect: " + error);
    return;
  }
  log("restart: connected again");
}

}  // namespace gadget
