/*
 * Assembles a simulated bench and offers it through the host interface. createSimHost() picks the
 * bench description, resolves its USB layout, prepares the folders and builds the host, which is
 * handed out only when saved state has loaded and the volume folders exist. The parts share one
 * bench of slots, each with its own mutex; slot events come back through the listener methods and
 * go out as notifications. State that was loaded is written back by saveState(), which the
 * destructor also calls.
 */
#include "platform/sim_host.h"

#include <QLockFile>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "bench_file.h"
#include "bench_restart.h"
#include "bench_slot.h"
#include "default_bench.h"
#include "platform/win_error.h"
#include "sim_device_io.h"
#include "return_timer.h"
#include "sim_disk_formatter.h"
#include "sim_notifications.h"
#include "sim_storage_interfaces.h"
#include "sim_usb_tree.h"
#include "sim_volume_control.h"
#include "usb_topology.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// The system's source, unless a test made it fail.
class SimRandomSource : public SystemRandomSource {
 public:
  // The fault is read once, so a change from another thread cannot slip between the test and the
  // return.
  int32_t fill(uint8_t* out, size_t count) override {
    const int32_t code = fault;
    return code != 0 ? code : SystemRandomSource::fill(out, count);
  }
  std::atomic<int32_t> fault{0};
};

class SimHostImpl final : public SimHost, private BenchListener {
 public:
  // Members are built in declaration order, so deviceIo_ and storage_ receive a reference to a
  // bench that is still empty; addSlots() fills it while usbTree_ is being built. The return timer
  // comes last, so its thread starts with all slots in place.
  SimHostImpl(const std::vector<sim::BridgeConfig>& bridges, const Topology& topology, std::string stateDir,
              std::string volumeRoot)
      : stateDir_(std::move(stateDir)),
        volumeRoot_(std::move(volumeRoot)),
        bridgeCount_(bridges.size()),
        deviceIo_(bench_),
        storage_(bench_),
        usbTree_(topology, addSlots(bridges, topology)) {
    for (const auto& s : bench_) s->listener = this;
    for (const auto& [index, port] : slotPortPaths(topology)) bench_[index]->usbPort = port;
    // The plug-in clock starts with the first start of the notifications, not with the host. The
    // timer is woken because it may already be waiting on an older answer about the next return.
    notifications_.onFirstStart([this] {
      startPlugInClock(bench_);
      returnTimer_.wake();
    });
    const auto& rates = topology.linkBytesPerSecond;
    // Without a single non-zero rate no bus is created, and data moves at each bridge's own rate.
    // With one, data written back from the volumes also takes its share of the links.
    if (std::any_of(rates.begin(), rates.end(), [](uint64_t r) { return r != 0; })) {
      deviceIo_.shareLinks(rates, topology.slotLinks);
      volumes_.onWriteBack([this](size_t index, uint64_t bytes) { deviceIo_.moveData(index, bytes); });
    }
  }

  // State is saved while the members still exist. Without a state folder saveState() does nothing,
  // and the scratch folder is deleted with the volumes in it.
  ~SimHostImpl() override {
    (void)saveState();
    if (stateDir_.empty()) {
      std::error_code ignored;
      fs::remove_all(volumeRoot_, ignored);  // the scratch folder is ours
    }
  }

  DeviceIo& deviceIo() override { return deviceIo_; }
  StorageInterfaces& storage() override { return storage_; }
  UsbTree& usbTree() override { return usbTree_; }
  DeviceNotifications& notifications() override { return notifications_; }
  RandomSource& random() override { return random_; }
  void setRandomSourceFault(int32_t code) override { random_.fault = code; }
  DiskFormatter& diskFormat() override { return formatter_; }
  VolumeControl& volumeControl() override { return volumes_; }
  void setVolumeFaults(int32_t flushCode, int32_t unmountCode) override { volumes_.setFaults(flushCode, unmountCode); }
  size_t volumeUnmounts(size_t index) const override { return volumes_.unmounts(index); }
  uint64_t busBytes(size_t index) const override { return deviceIo_.busBytes(index); }
  size_t bridgeCount() const override { return bridgeCount_; }
  sim::Bridge& bridge(size_t index) override { return slot(index).bridge; }

  std::string devicePath(size_t index) const override {
    std::lock_guard<std::mutex> lock(slot(index).mutex);
    return slot(index).path;
  }

  std::string cdromPath(size_t index) const override {
    BenchSlot& s = slot(index);
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.hasCdRom() ? platform::cdromPath(s.cdromNumber) : std::string();
  }

  std::string volumeFolder(size_t index) const override { return slot(index).volumeDir; }

  sim::MediumConfig medium(size_t index) const override {
    std::lock_guard<std::mutex> lock(slot(index).mutex);
    return slot(index).medium;
  }

  void setMedium(size_t index, const sim::MediumConfig& medium) override {
    BenchSlot& s = slot(index);
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only a volume that appears or disappears is announced: a new label on an existing volume, or
    // a change to an absent slot, passes silently.
    const bool before = s.present() && s.hasVolume();
    s.medium = medium;
    const bool after = s.present() && s.hasVolume();
    if (before != after) notifications_.announceVolume(s, after);
  }

  void unplug(size_t index) override {
    std::lock_guard<std::mutex> lock(slot(index).mutex);
    slot(index).unplug();
  }

  void plugIn(size_t index) override {
    std::lock_guard<std::mutex> lock(slot(index).mutex);
    slot(index).plugIn();
  }

  int32_t saveState() override {
    // Nothing was loaded, either because there is no state folder or because loading failed, so
    // nothing may be written.
    if (!stateLoaded_) return kErrorSuccess;
    stateError_.clear();
    for (size_t i = 0; i < bridgeCount_; ++i) {
      std::lock_guard<std::mutex> lock(bench_[i]->mutex);
      std::string error;
      // Every bridge is saved even when one fails; the first failure is kept.
      // A change that could not be written as it happened is written now.
      bench_[i]->saveError.clear();
      // saveState() stands first in the condition so that it runs for each bridge, also after an
      // earlier failure.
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
    fs::create_directories(stateDir_, ec);
    if (ec) {
      *error = stateDir_ + ": cannot create the state folder: " + ec.message();
      return false;
    }
    // The lock comes before the first read, so another host that takes the same lock cannot change
    // the files while they are loaded.
    if (!lockStateDir(lockWaitMs, error)) return false;
    for (size_t i = 0; i < bridgeCount_; ++i) {
      if (!bench_[i]->bridge.loadState(bridgeDir(i), error)) return false;
    }
    // Plain USB disks keep no state: only bridges are saved as they change.
    for (size_t i = 0; i < bridgeCount_; ++i) {
      std::lock_guard<std::mutex> lock(bench_[i]->mutex);
      // Set only after every bridge has loaded, so a failure part-way gives no slot its folder.
      bench_[i]->stateDir = bridgeDir(i);
    }
    stateLoaded_ = true;
    return true;
  }

  // Creates every volume folder; false with *error naming the folder.
  bool makeVolumeFolders(std::string* error) {
    for (const auto& s : bench_) {
      std::error_code ec;
      fs::create_directories(s->volumeDir, ec);
      if (ec) {
        *error = s->volumeDir + ": cannot create the volume folder: " + ec.message();
        return false;
      }
    }
    return true;
  }

 private:
  BenchSlot& slot(size_t index) const {
    // The bench also holds plain USB disks behind the bridges; they are out of reach here, since
    // the limit is the number of bridges and not the bench's size.
    if (index >= bridgeCount_) throw std::out_of_range("no bridge " + std::to_string(index) + " on the bench");
    return *bench_[index];
  }

  // Bridges first (bridge N is disk N), then the layout's plain USB disks;
  // CD-ROM drives are numbered from 0 in bench order.
  Bench& addSlots(const std::vector<sim::BridgeConfig>& bridges, const Topology& topology) {
    // Disk numbers start at 1. With two bridges, of which only the second presents a CD-ROM, and
    // one plain disk, the disks get 1, 2 and 3 and the second bridge gets CD-ROM 0. The others are
    // also given 0, so the number means something only when the slot has a CD-ROM.
    uint32_t cdroms = 0;
    const auto add = [&](const sim::BridgeConfig& config, const std::string& key) {
      const uint32_t number = uint32_t(bench_.size() + 1);
      const std::string folder = (fs::path(volumeRoot_) / "volumes" / key).string();
      bench_.push_back(std::make_unique<BenchSlot>(config, key, number, config.presentsCdRom ? cdroms++ : 0, folder));
    };
    for (size_t i = 0; i < bridges.size(); ++i) add(bridges[i], "bridge" + std::to_string(i + 1));
    size_t disks = 0;
    for (const SimUsbDevice& device : topology.devices)
      if (device.disk) add(*device.disk, "usbdisk" + std::to_string(++disks));
    return bench_;
  }

  // The departure may bring an earlier return time, which the timer has to pick up before its
  // current wait ends.
  void left(const BenchSlot& s) override {
    notifications_.announceSlot(s, false);
    returnTimer_.wake();
  }
  void arrived(const BenchSlot& s) override { notifications_.announceSlot(s, true); }
  void cdromArrived(const BenchSlot& s) override { notifications_.announceCdRom(s); }

  // Named after the device number, so bridge1 is \\.\PHYSICALDRIVE1.
  std::string bridgeDir(size_t index) const {
    return (fs::path(stateDir_) / ("bridge" + std::to_string(index + 1))).string();
  }

  // Two hosts on one folder would each overwrite the other's changes.
  bool lockStateDir(int waitMs, std::string* error) {
    const QString path = QString::fromStdString((std::filesystem::path(stateDir_) / "lock").string());
    lock_ = std::make_unique<QLockFile>(path);
    lock_->setStaleLockTime(0);  // only a lock whose process has died is stale
    // A negative wait would make tryLock() wait without end, so it becomes 0, a single try.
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
  std::string volumeRoot_;
  // Only state that was loaded is saved back: a bench whose state files
  // failed to load must not overwrite them with defaults.
  bool stateLoaded_ = false;
  std::string stateError_;
  size_t bridgeCount_;
  // Members below keep references to the bench, so it has to be declared before them and is
  // destroyed after them.
  Bench bench_;
  SimDeviceIo deviceIo_;
  SimStorageInterfaces storage_;
  SimUsbTree usbTree_;
  SimNotifications notifications_;
  SimRandomSource random_;
  SimVolumeControl volumes_{*this};
  // The formatter must call this without the slot's mutex, because it is taken here. Both
  // announcements are made under one lock, so a change that needs the same mutex cannot come
  // between them.
  SimDiskFormatter formatter_{*this, [this](size_t index) {
                                 volumes_.noteMounted(index);
                                 BenchSlot& s = slot(index);
                                 std::lock_guard<std::mutex> lock(s.mutex);
                                 notifications_.announceVolume(s, false);
                                 notifications_.announceVolume(s, true);
                               }};
  ReturnTimer returnTimer_{bench_};  // last: stopped before the bench goes
};

// The folder volumes live in: the state folder, or a new scratch folder.
bool volumeRootFor(const std::string& stateDir, std::string* root, std::string* error) {
  std::error_code ec;
  if (!stateDir.empty()) {
    fs::create_directories(stateDir, ec);
    if (ec) {
      *error = stateDir + ": cannot create the state folder: " + ec.message();
      return false;
    }
    *root = stateDir;
    return true;
  }
  // mkdtemp() replaces the six X's in place, so the string has to be writable and holds the real
  // name afterwards.
  std::string pattern = (fs::temp_directory_path(ec) / "batchline-sim-XXXXXX").string();
  if (ec || !mkdtemp(pattern.data())) {
    *error = pattern + ": cannot create a scratch folder for the volumes";
    return false;
  }
  *root = pattern;
  return true;
}

}  // namespace

std::unique_ptr<SimHost> createSimHost(const SimHostOptions& options, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  BenchDescription bench{options.bridges, options.usb, {}};
  std::string where = "bench";
  // Bridges given in the options win over the bench file, and options.usb is used only together
  // with them.
  if (bench.bridges.empty()) {
    bench = {defaultBench(), defaultUsbLayout(), {}};
    if (!options.benchFile.empty()) {
      if (!readBenchFile(options.benchFile, &bench, error)) return nullptr;
      where = options.benchFile;
    }
  }
  Topology topology;
  LayoutProblem problem;
  // The layout is resolved before a folder is created, so a bad description leaves nothing on
  // disk.
  if (!resolveUsbLayout(bench.usb, bench.bridges, &topology, &problem)) {
    *error = where + ": " + problem.key + ": " + problem.problem;
    return nullptr;
  }
  std::string volumeRoot;
  if (!volumeRootFor(options.stateDir, &volumeRoot, error)) return nullptr;
  auto host = std::make_unique<SimHostImpl>(bench.bridges, topology, options.stateDir, volumeRoot);
  // The state folder is taken before anything is written under it.
  if ((!options.stateDir.empty() && !host->loadState(options.stateLockWaitMs, error)) ||
      !host->makeVolumeFolders(error)) {
    // The destructor runs here: after a failed load it saves nothing, as stateLoaded_ is still
    // false, and without a state folder it removes the scratch folder.
    host.reset();
    return nullptr;
  }
  return host;
}

}  // namespace platform
