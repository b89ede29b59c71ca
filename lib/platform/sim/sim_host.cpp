/*
 * Builds a host whose devices are simulated bridges kept in one shared list of slots, which the
 * device I/O and storage objects are constructed on. createSimHost picks the configurations,
 * constructs the host and, when a state folder is given, loads each bridge's state before handing
 * the host out. Destroying the host writes that state back, provided the load succeeded.
 */
#include "platform/sim_host.h"

#include <filesystem>
#include <system_error>

#include "../src/no_discovery.h"
#include "bench_file.h"
#include "bench_slot.h"
#include "default_bench.h"
#include "platform/win_error.h"
#include "sim_device_io.h"
#include "sim_disk_formatter.h"
#include "sim_storage_interfaces.h"

namespace platform {
namespace {

class SimHostImpl final : public SimHost {
 public:
  SimHostImpl(const std::vector<sim::BridgeConfig>& configs, std::string stateDir)
      : stateDir_(std::move(stateDir)), deviceIo_(bench_), storage_(bench_) {
    // Slot numbers start at 1, so configs[0] gets 1. storage_ was given bench_ while it was still
    // empty; it sees these slots because it holds a reference.
    for (size_t i = 0; i < configs.size(); ++i)
      bench_.push_back(std::make_unique<BenchSlot>(configs[i], uint32_t(i + 1)));
  }

  // A destructor has no caller to hand an error to, so the result is dropped; call saveState()
  // beforehand to learn of a failure.
  ~SimHostImpl() override { (void)saveState(); }

  DeviceIo& deviceIo() override { return deviceIo_; }
  StorageInterfaces& storage() override { return storage_; }
  UsbTree& usbTree() override { return usbTree_; }
  DeviceNotifications& notifications() override { return notifications_; }
  DiskFormatter& diskFormat() override { return formatter_; }
  size_t bridgeCount() const override { return bench_.size(); }
  sim::Bridge& bridge(size_t index) override { return bench_.at(index)->bridge; }
  std::string devicePath(size_t index) const override { return bench_.at(index)->path; }

  int32_t saveState() override {
    if (!stateLoaded_) return kErrorSuccess;
    stateError_.clear();
    for (size_t i = 0; i < bench_.size(); ++i) {
      std::lock_guard<std::mutex> lock(bench_[i]->mutex);
      std::string error;
      // Every bridge is saved even when one fails; the first failure is kept.
      if (!bench_[i]->bridge.saveState(bridgeDir(i), &error) && stateError_.empty())
        stateError_ = error;
    }
    return stateError_.empty() ? kErrorSuccess : kErrorAccessDenied;
  }

  std::string stateError() const override { return stateError_; }

  // Loads every bridge's saved state; false with *error naming the file.
  bool loadState(std::string* error) {
    // create_directories returns false for a folder that already exists, so success is judged by
    // ec instead.
    std::error_code ec;
    std::filesystem::create_directories(stateDir_, ec);
    if (ec) {
      *error = stateDir_ + ": cannot create the state folder: " + ec.message();
      return false;
    }
    for (size_t i = 0; i < bench_.size(); ++i) {
      if (!bench_[i]->bridge.loadState(bridgeDir(i), error)) return false;
    }
    stateLoaded_ = true;
    return true;
  }

 private:
  // Named after the device number, so bridge1 is \\.\PHYSICALDRIVE1.
  std::string bridgeDir(size_t index) const {
    return (std::filesystem::path(stateDir_) / ("bridge" + std::to_string(index + 1))).string();
  }

  std::string stateDir_;
  // Only state that was loaded is saved back: a bench whose state files
  // failed to load must not overwrite them with defaults.
  bool stateLoaded_ = false;
  std::string stateError_;
  // Declared before the members built on it, so it is constructed before them and destroyed after
  // them.
  Bench bench_;
  SimDeviceIo deviceIo_;
  SimStorageInterfaces storage_;
  EmptyUsbTree usbTree_;
  NoDeviceNotifications notifications_;
  SimDiskFormatter formatter_{*this};
};

}  // namespace

std::unique_ptr<SimHost> createSimHost(const SimHostOptions& options, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  std::vector<sim::BridgeConfig> configs = options.bridges;
  // Bridges given in the options win; the bench file is read only when there are none, and the
  // default bench serves when no file is named either.
  if (configs.empty()) {
    configs = defaultBench();
    if (!options.benchFile.empty() && !readBenchFile(options.benchFile, &configs, error))
      return nullptr;
  }
  auto host = std::make_unique<SimHostImpl>(configs, options.stateDir);
  if (!options.stateDir.empty() && !host->loadState(error)) {
    host.reset();
    return nullptr;
  }
  return host;
}

}  // namespace platform
