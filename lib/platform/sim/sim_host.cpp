#include "platform/sim_host.h"

#include <QLockFile>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "../src/no_discovery.h"
#include "bench_file.h"
#include "bench_slot.h"
#include "default_bench.h"
#include "platform/win_error.h"
#include "sim_device_io.h"
#include "sim_storage_interfaces.h"

namespace platform {
namespace {

// The system's source, unless a test made it fail.
class SimRandomSource : public SystemRandomSource {
 public:
  int32_t fill(uint8_t* out, size_t count) override {
    const int32_t code = fault;
    return code != 0 ? code : SystemRandomSource::fill(out, count);
  }
  std::atomic<int32_t> fault{0};
};

class SimHostImpl final : public SimHost {
 public:
  SimHostImpl(const std::vector<sim::BridgeConfig>& configs, std::string stateDir)
      : stateDir_(std::move(stateDir)), deviceIo_(bench_), storage_(bench_) {
    for (size_t i = 0; i < configs.size(); ++i)
      bench_.push_back(std::make_unique<BenchSlot>(configs[i], uint32_t(i + 1)));
  }

  ~SimHostImpl() override { (void)saveState(); }

  DeviceIo& deviceIo() override { return deviceIo_; }
  StorageInterfaces& storage() override { return storage_; }
  UsbTree& usbTree() override { return usbTree_; }
  DeviceNotifications& notifications() override { return notifications_; }
  RandomSource& random() override { return random_; }
  void setRandomSourceFault(int32_t code) override { random_.fault = code; }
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
      // A change that could not be written as it happened is written now.
      bench_[i]->saveError.clear();
      if (!bench_[i]->bridge.saveState(bridgeDir(i), &error) && stateError_.empty())
        stateError_ = error;
    }
    return stateError_.empty() ? kErrorSuccess : kErrorAccessDenied;
  }

  std::string stateError() const override {
    if (!stateError_.empty()) return stateError_;
    for (const auto& slot : bench_) {
      std::lock_guard<std::mutex> lock(slot->mutex);
      if (!slot->saveError.empty()) return slot->saveError;
    }
    return "";
  }

  // Takes the state folder for this host and loads every bridge's saved
  // state; false with *error naming the folder or the file.
  bool loadState(int lockWaitMs, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(stateDir_, ec);
    if (ec) {
      *error = stateDir_ + ": cannot create the state folder: " + ec.message();
      return false;
    }
    if (!lockStateDir(lockWaitMs, error)) return false;
    for (size_t i = 0; i < bench_.size(); ++i) {
      if (!bench_[i]->bridge.loadState(bridgeDir(i), error)) return false;
    }
    for (size_t i = 0; i < bench_.size(); ++i) {
      std::lock_guard<std::mutex> lock(bench_[i]->mutex);
      bench_[i]->stateDir = bridgeDir(i);
    }
    stateLoaded_ = true;
    return true;
  }

 private:
  // Named after the device number, so bridge1 is \\.\PHYSICALDRIVE1.
  std::string bridgeDir(size_t index) const {
    return (std::filesystem::path(stateDir_) / ("bridge" + std::to_string(index + 1))).string();
  }

  // Two hosts on one folder would each overwrite the other's changes.
  bool lockStateDir(int waitMs, std::string* error) {
    const QString path = QString::fromStdString((std::filesystem::path(stateDir_) / "lock").string());
    lock_ = std::make_unique<QLockFile>(path);
    lock_->setStaleLockTime(0);  // only a lock whose process has died is stale
    if (lock_->tryLock(std::max(waitMs, 0))) return true;
    qint64 pid = 0;
    QString hostName, application;
    const bool known = lock_->getLockInfo(&pid, &hostName, &application);
    char waited[32];
    std::snprintf(waited, sizeof waited, "%.1f", waitMs / 1000.0);
    *error = stateDir_ + ": the state folder is in use by another process" +
             (known ? " (" + application.toStdString() + ", pid " + std::to_string(pid) + ")" : "") +
             "; waited " + waited + " s; try again when it has finished";
    lock_.reset();
    return false;
  }

  std::unique_ptr<QLockFile> lock_;  // held for the host's life
  std::string stateDir_;
  // Only state that was loaded is saved back: a bench whose state files
  // failed to load must not overwrite them with defaults.
  bool stateLoaded_ = false;
  std::string stateError_;
  Bench bench_;
  SimDeviceIo deviceIo_;
  SimStorageInterfaces storage_;
  EmptyUsbTree usbTree_;
  NoDeviceNotifications notifications_;
  SimRandomSource random_;
};

}  // namespace

std::unique_ptr<SimHost> createSimHost(const SimHostOptions& options, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  std::vector<sim::BridgeConfig> configs = options.bridges;
  if (configs.empty()) {
    configs = defaultBench();
    if (!options.benchFile.empty() && !readBenchFile(options.benchFile, &configs, error))
      return nullptr;
  }
  auto host = std::make_unique<SimHostImpl>(configs, options.stateDir);
  if (!options.stateDir.empty() && !host->loadState(options.stateLockWaitMs, error)) {
    host.reset();
    return nullptr;
  }
  return host;
}

}  // namespace platform
